#include "features/customer_orders/ui/order_label_printer.h"

#include <QPrintDialog>
#include <QPrinter>

namespace korvan {

bool OrderLabelPrinter::print(QWidget *parent, const OrderLabelContent &label)
{
    if (label.orderId.isEmpty())
        return false;
    return printLabel(parent, label);
}

std::shared_ptr<OrderLabelPrinter> OrderLabelPrinter::forThisRun(std::shared_ptr<const CustomerOrderLabelPdfService> labels)
{
    const QString file = qEnvironmentVariable("KORVAN_LABEL_PRINT_FILE");
    if (!file.isEmpty())
        return std::make_shared<FileOrderLabelPrinter>(std::move(labels), file);
    return std::make_shared<DialogOrderLabelPrinter>(std::move(labels));
}

bool DialogOrderLabelPrinter::printLabel(QWidget *parent, const OrderLabelContent &label)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(label.printJobName());
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Stampa Etichetta QR"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return labels().printOrderLabel(printer, label);
}

bool FileOrderLabelPrinter::printLabel(QWidget *, const OrderLabelContent &label)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_path);
    return labels().printOrderLabel(printer, label);
}

} // namespace korvan

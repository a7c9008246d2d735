/*
 * Sends an order's label to a print target chosen once by forThisRun. print() turns away labels
 * without an order id, then the subclass's printLabel creates its target and passes it to the
 * shared printOn, where the label service does the drawing.
 */
#include "features/customer_orders/ui/order_label_printer.h"

#include "core/printing/print_target.h"

namespace korvan {

namespace {

constexpr auto kDialogTitle = "Stampa Etichetta QR";

} // namespace

bool OrderLabelPrinter::print(QWidget *parent, const OrderLabelContent &label)
{
    if (label.orderId.isEmpty())
        return false;
    return printLabel(parent, label);
}

std::shared_ptr<OrderLabelPrinter>
OrderLabelPrinter::forThisRun(std::shared_ptr<const CustomerOrderLabelPdfService> labels)
{
    // A variable that is set but empty counts as unset and leads to the dialog.
    const QString file = qEnvironmentVariable("KORVAN_LABEL_PRINT_FILE");
    if (!file.isEmpty())
        return std::make_shared<FileOrderLabelPrinter>(std::move(labels), file);
    return std::make_shared<DialogOrderLabelPrinter>(std::move(labels));
}

bool OrderLabelPrinter::printOn(PrintTarget &target, QWidget *parent, const OrderLabelContent &label) const
{
    // The target decides whether and when the drawing callback runs.
    return target.print(parent, QString::fromUtf8(kDialogTitle), label.printJobName(),
                        [&](Printer &printer) { return labels().printOrderLabel(printer, label); });
}

bool DialogOrderLabelPrinter::printLabel(QWidget *parent, const OrderLabelContent &label)
{
    DialogPrintTarget target;
    return printOn(target, parent, label);
}

bool FileOrderLabelPrinter::printLabel(QWidget *parent, const OrderLabelContent &label)
{
    FilePrintTarget target(m_path);
    return printOn(target, parent, label);
}

} // namespace korvan

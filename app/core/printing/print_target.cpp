#include "core/printing/print_target.h"

#include <QPrintDialog>
#include <QPrinter>

namespace korvan {

std::shared_ptr<PrintTarget> PrintTarget::forThisRun(const char *fileVariable)
{
    const QString file = qEnvironmentVariable(fileVariable);
    if (!file.isEmpty())
        return std::make_shared<FilePrintTarget>(file);
    return std::make_shared<DialogPrintTarget>();
}

bool DialogPrintTarget::print(QWidget *parent, const QString &dialogTitle, const QString &jobName,
                              const PrintOn &printOn)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(dialogTitle);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return printOn(printer);
}

bool FilePrintTarget::print(QWidget *, const QString &, const QString &jobName, const PrintOn &printOn)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_path);
    printer.setDocName(jobName);
    return printOn(printer);
}

} // namespace korvan

#include "core/printing/print_target.h"

#include "core/logging/log.h"

#include <QPrintDialog>
#include <QPrinter>

namespace korvan {

namespace {

// A refused page shows no message on screen: the console line is where it is found.
bool printLogged(QPrinter &printer, const QString &jobName, const PrintTarget::PrintOn &printOn)
{
    const bool printed = printOn(printer);
    if (!printed)
        logLine(QStringLiteral("Stampa non riuscita: ") + jobName);
    return printed;
}

} // namespace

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
    return printLogged(printer, jobName, printOn);
}

bool FilePrintTarget::print(QWidget *, const QString &, const QString &jobName, const PrintOn &printOn)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_path);
    printer.setDocName(jobName);
    return printLogged(printer, jobName, printOn);
}

} // namespace korvan

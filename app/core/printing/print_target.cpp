/*
 * Chooses where a print job goes and passes the page-drawing callback to the PDF support, through
 * the system dialog or straight to a file. Both routes wrap the callback first, so a drawing that
 * returns false is logged under its job name. The result itself passes through unchanged.
 */
#include "core/printing/print_target.h"

#include "core/logging/log.h"
#include "core/printing/pdf_support.h"
#include "core/widgets/dialogs/dialog_waits.h"

namespace korvan {

namespace {

// A refused page shows no message on screen: the console line is where it is found.
PrintTarget::PrintOn logged(const QString &jobName, const PrintTarget::PrintOn &printOn)
{
    // Both are captured by copy, so the wrapper does not depend on the caller's arguments staying
    // alive.
    return [jobName, printOn](Printer &printer) {
        const bool printed = printOn(printer);
        if (!printed)
            logLine(QStringLiteral("Stampa non riuscita: ") + jobName);
        return printed;
    };
}

} // namespace

std::shared_ptr<PrintTarget> PrintTarget::forThisRun(const char *fileVariable)
{
    const QString file = qEnvironmentVariable(fileVariable);
    // A variable that is unset and one set to nothing both read as empty, and both lead to the
    // dialog.
    if (!file.isEmpty())
        return std::make_shared<FilePrintTarget>(file);
    return std::make_shared<DialogPrintTarget>();
}

bool DialogPrintTarget::print(QWidget *parent, const QString &dialogTitle, const QString &jobName,
                              const PrintOn &printOn)
{
    return pdfSupport().printWithDialog(parent, dialogTitle, jobName, logged(jobName, printOn), waitForDialog);
}

bool FilePrintTarget::print(QWidget *, const QString &, const QString &jobName, const PrintOn &printOn)
{
    return pdfSupport().printToFile(m_path, jobName, logged(jobName, printOn));
}

} // namespace korvan

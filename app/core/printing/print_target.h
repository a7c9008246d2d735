#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace korvan {

class Printer;

// Where a document goes when the user prints it: the system print dialog, or a PDF file when the program
// runs scripted. The document lays itself out on the printer it is given (see printOnOwnPage).
class PrintTarget
{
public:
    using PrintOn = std::function<bool(Printer &)>;

    virtual ~PrintTarget() = default;

    // True when the document went to the printer; false for a cancelled dialog or a refusal.
    virtual bool print(QWidget *parent, const QString &dialogTitle, const QString &jobName, const PrintOn &printOn) = 0;

    // A file target when the environment variable names a file, else the print dialog.
    [[nodiscard]] static std::shared_ptr<PrintTarget> forThisRun(const char *fileVariable);
};

// Asks the system print dialog for a printer.
class DialogPrintTarget final : public PrintTarget
{
public:
    bool print(QWidget *parent, const QString &dialogTitle, const QString &jobName, const PrintOn &printOn) override;
};

// Writes the document as a PDF file at the path, each print replacing the last.
class FilePrintTarget final : public PrintTarget
{
public:
    explicit FilePrintTarget(QString path) : m_path(std::move(path)) {}

    bool print(QWidget *parent, const QString &dialogTitle, const QString &jobName, const PrintOn &printOn) override;

private:
    QString m_path;
};

} // namespace korvan

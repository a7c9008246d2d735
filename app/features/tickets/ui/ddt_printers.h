#pragma once

#include "features/tickets/blocs/ticket_shipping_cubit.h"

#include <QString>

#include <memory>

namespace korvan {

// The system print dialog; the pages go to the printer as laid out. A cancelled dialog prints nothing and
// is no failure; a printer that refuses the pages is.
class DialogDdtPrinter final : public DdtPrinter
{
public:
    void print(const QByteArray &pdf, const QString &documentName) override;
};

// Writes the document to a file, each print replacing the last: how a scripted run prints.
class FileDdtPrinter final : public DdtPrinter
{
public:
    explicit FileDdtPrinter(QString path) : m_path(std::move(path)) {}
    void print(const QByteArray &pdf, const QString &documentName) override;

private:
    QString m_path;
};

// The file printer when KORVAN_DDT_PRINT_FILE names a file, else the print dialog.
[[nodiscard]] std::shared_ptr<DdtPrinter> ddtPrinterForThisRun();

} // namespace korvan

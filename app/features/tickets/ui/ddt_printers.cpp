#include "features/tickets/ui/ddt_printers.h"

#include "core/data/app_exception.h"
#include "core/printing/print_target.h"
#include "features/tickets/data/ticket_shipping_pdf_service.h"

#include <QApplication>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

TargetDdtPrinter::TargetDdtPrinter(std::shared_ptr<const TicketShippingPdfService> documents,
                                   std::shared_ptr<PrintTarget> target)
    : m_documents(std::move(documents)), m_target(std::move(target))
{
}

void TargetDdtPrinter::print(const DdtContent &content, const QString &documentName)
{
    // The target answers false for a cancelled dialog and for a refusing printer alike: only the pages
    // laid out and refused count as a failure.
    bool refused = false;
    m_target->print(QApplication::activeWindow(), u"Stampa DDT"_s, documentName, [&](Printer &printer) {
        refused = !m_documents->printDdt(printer, content);
        return !refused;
    });
    if (refused)
        throw AppException(u"La stampante non ha accettato il documento"_s);
}

std::shared_ptr<DdtPrinter> TargetDdtPrinter::forThisRun(std::shared_ptr<const TicketShippingPdfService> documents)
{
    return std::make_shared<TargetDdtPrinter>(std::move(documents), PrintTarget::forThisRun("KORVAN_DDT_PRINT_FILE"));
}

} // namespace korvan

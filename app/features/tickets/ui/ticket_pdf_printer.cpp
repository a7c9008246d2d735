/*
 * Hands a ticket's receipt or label to the print target, which supplies the printer, while the
 * document service draws on it.
 */
#include "features/tickets/ui/ticket_pdf_printer.h"

#include "core/printing/print_target.h"
#include "features/tickets/data/ticket_pdf_service.h"
#include "features/tickets/data/ticket_pdf_texts.h"
#include "features/tickets/models/ticket_model.h"

namespace korvan {

TicketPdfPrinter::TicketPdfPrinter(std::shared_ptr<const TicketPdfService> documents,
                                   std::shared_ptr<PrintTarget> target)
    : m_documents(std::move(documents)), m_target(std::move(target))
{
}

// The drawing callback borrows the ticket and this object by reference, so it is good only until
// this call returns; a target must not keep it for later. The result is the target's own.
bool TicketPdfPrinter::printReceipt(const TicketModel &ticket, QWidget *parent)
{
    if (!ticket.id)
        return false;
    return m_target->print(parent, QStringLiteral("Ricevuta A4"), ticket_pdf::jobName(ticket),
                           [&](Printer &printer) { return m_documents->printReceipt(printer, ticket); });
}

bool TicketPdfPrinter::printLabel(const TicketModel &ticket, QWidget *parent)
{
    if (!ticket.id)
        return false;
    return m_target->print(parent, QStringLiteral("Etichetta"), ticket_pdf::jobName(ticket),
                           [&](Printer &printer) { return m_documents->printLabel(printer, ticket); });
}

// The environment decides once, here: the chosen target serves each later print of the returned
// printer.
std::shared_ptr<TicketPdfPrinter> TicketPdfPrinter::forThisRun(std::shared_ptr<const TicketPdfService> documents)
{
    return std::make_shared<TicketPdfPrinter>(std::move(documents),
                                              PrintTarget::forThisRun("KORVAN_TICKET_PRINT_FILE"));
}

} // namespace korvan

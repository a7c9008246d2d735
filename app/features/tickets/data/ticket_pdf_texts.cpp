/*
 * Derives the strings the ticket papers print, with an empty string or a standard sentence where
 * the record has no value.
 */
#include "features/tickets/data/ticket_pdf_texts.h"

#include "features/company/models/company_model.h"
#include "features/tickets/models/ticket_model.h"

namespace korvan::ticket_pdf {

QString creationDate(const TicketModel &ticket)
{
    if (!ticket.createdAt)
        return {};
    // Local time comes before the date: 23:30 UTC on 4 March is already the 5th in Rome.
    return ticket.createdAt->toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString jobName(const TicketModel &ticket)
{
    return QStringLiteral("Ricevuta_") + ticket.referenceId.value_or(QString()) + QStringLiteral(".pdf");
}

QString qrText(const TicketModel &ticket)
{
    return ticket.id.value_or(QString());
}

QString disclaimer(const CompanyModel &company)
{
    // Blanks alone count as no text.
    if (company.ticketDisclaimer && !company.ticketDisclaimer->trimmed().isEmpty())
        return *company.ticketDisclaimer;
    return QStringLiteral("Firma per accettazione delle condizioni di riparazione.");
}

} // namespace korvan::ticket_pdf

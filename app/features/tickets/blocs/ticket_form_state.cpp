#include "features/tickets/blocs/ticket_form_state.h"

#include "core/utils/optional_fields.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

TicketModel withChanges(TicketModel ticket, const TicketFieldChanges &changes)
{
    assignIfGiven(ticket.ticketType, changes.ticketType);
    assignIfGiven(ticket.ticketStatus, changes.status);
    assignIfGiven(ticket.request, changes.request);
    assignIfGiven(ticket.targetSn, changes.targetSn);
    assignIfGiven(ticket.targetPassword, changes.targetPassword);
    assignIfGiven(ticket.sourcePassword, changes.sourcePassword);
    assignIfGiven(ticket.sourceSn, changes.sourceSn);
    assignIfGiven(ticket.alternativePhoneNumber, changes.alternativePhoneNumber);
    assignIfGiven(ticket.contactPreference, changes.contactPreference);
    assignIfGiven(ticket.hasCourtesyDevice, changes.hasCourtesyDevice);
    assignIfGiven(ticket.includedAccessories, changes.includedAccessories);
    assignIfGiven(ticket.publicNotes, changes.publicNotes);
    assignIfGiven(ticket.internalNotes, changes.internalNotes);
    assignIfGiven(ticket.customerPrice, changes.customerPrice);
    assignIfGiven(ticket.internalCost, changes.internalCost);
    assignIfGiven(ticket.assignedToId, changes.assignedToId);
    assignIfGiven(ticket.assignedToName, changes.assignedToName);
    assignIfGiven(ticket.warrantyType, changes.warrantyType);
    assignIfGiven(ticket.estimatedDeliveryAt, changes.estimatedDeliveryAt);
    return changes.clearEstimatedDelivery ? clearEstimatedDelivery(std::move(ticket)) : ticket;
}

QString pauseTimelineMessage(TicketStatus status, const QString &notes)
{
    QString message = u"Lavorazione sospesa ("_s + ticketStatusName(status) + u")."_s;
    if (!notes.isEmpty())
        message += u" Note: "_s + notes;
    return message;
}

QString completionTimelineMessage(TicketResult result)
{
    return u"Lavorazione completata. Esito: "_s +
           (result == TicketResult::success ? u"Riparato con successo"_s : u"Non riparabile/Preventivo rifiutato"_s) +
           u". Il dispositivo è pronto per il ritiro."_s;
}

} // namespace korvan

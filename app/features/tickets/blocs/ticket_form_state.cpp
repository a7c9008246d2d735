#include "features/tickets/blocs/ticket_form_state.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

TicketModel withChanges(TicketModel ticket, const TicketFieldChanges &changes)
{
    const auto take = [](auto &field, const auto &value) {
        if (value)
            field = *value;
    };
    take(ticket.ticketType, changes.ticketType);
    take(ticket.ticketStatus, changes.status);
    take(ticket.request, changes.request);
    take(ticket.targetSn, changes.targetSn);
    take(ticket.targetPassword, changes.targetPassword);
    take(ticket.sourcePassword, changes.sourcePassword);
    take(ticket.sourceSn, changes.sourceSn);
    take(ticket.alternativePhoneNumber, changes.alternativePhoneNumber);
    take(ticket.contactPreference, changes.contactPreference);
    take(ticket.hasCourtesyDevice, changes.hasCourtesyDevice);
    take(ticket.includedAccessories, changes.includedAccessories);
    take(ticket.publicNotes, changes.publicNotes);
    take(ticket.internalNotes, changes.internalNotes);
    take(ticket.customerPrice, changes.customerPrice);
    take(ticket.internalCost, changes.internalCost);
    take(ticket.assignedToId, changes.assignedToId);
    take(ticket.assignedToName, changes.assignedToName);
    if (changes.warrantyType)
        ticket.warrantyType = changes.warrantyType;
    if (changes.estimatedDeliveryAt)
        ticket.estimatedDeliveryAt = changes.estimatedDeliveryAt;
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

/*
 * Builds the Italian timeline sentences for a paused and a completed repair from their arguments
 * alone.
 */
#include "features/tickets/blocs/ticket_form_state.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QString pauseTimelineMessage(TicketStatus status, const QString &notes)
{
    QString message = u"Lavorazione sospesa ("_s + ticketStatusName(status) + u")."_s;
    if (!notes.isEmpty())
        message += u" Note: "_s + notes;
    return message;
}

QString completionTimelineMessage(TicketResult result)
{
    // Every result other than success reads as not repairable or quote refused, so a new
    // TicketResult value would too.
    return u"Lavorazione completata. Esito: "_s +
           (result == TicketResult::success ? u"Riparato con successo"_s : u"Non riparabile/Preventivo rifiutato"_s) +
           u". Il dispositivo è pronto per il ritiro."_s;
}

} // namespace korvan

#pragma once

#include "features/tickets/models/ticket_model.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvan {

enum class TicketFormStatus { initial, loading, ready, saving, success, failure, deleted };

struct TicketFormState
{
    TicketModel ticket;
    TicketFormStatus status = TicketFormStatus::initial;
    std::optional<QString> errorMessage;

    // A ticket or status not given stays; the message is always the one given, so a copy without one has none.
    [[nodiscard]] TicketFormState copyWith(std::optional<TicketModel> newTicket,
                                           std::optional<TicketFormStatus> newStatus,
                                           std::optional<QString> newErrorMessage = std::nullopt) const
    {
        return {.ticket = newTicket ? std::move(*newTicket) : ticket,
                .status = newStatus.value_or(status),
                .errorMessage = std::move(newErrorMessage)};
    }

    bool operator==(const TicketFormState &) const = default;
};

// The timeline's words for the steps of the repair, as the customer may read them.
inline const QString kTakeInChargeMessage = QStringLiteral("Ticket preso in carico. Inizio lavorazione.");
[[nodiscard]] QString pauseTimelineMessage(TicketStatus status, const QString &notes);
[[nodiscard]] QString completionTimelineMessage(TicketResult result);

} // namespace korvan

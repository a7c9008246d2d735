#pragma once

#include "core/blocs/cubit.h"
#include "features/tickets/models/ticket_model.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvan {

// The open ticket the workbench works on, lent by the ticket form that opened it: the bench neither makes
// nor closes the form's holder, it only reads its ticket and asks it to pause or complete the work.
struct TicketWorkSession
{
    // Its changes redraw the bench.
    std::shared_ptr<StateHolder> holder;
    std::function<TicketModel()> ticket;
    // Each answers the failure's text, or none once the ticket and its timeline entry are stored.
    std::function<QCoro::Task<std::optional<QString>>(TicketStatus status, QString notes)> pause;
    std::function<QCoro::Task<std::optional<QString>>(TicketResult result, double customerPrice)> complete;

    [[nodiscard]] bool isComplete() const { return holder && ticket && pause && complete; }
};

} // namespace korvan

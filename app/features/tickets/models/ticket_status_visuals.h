#pragma once

#include "features/tickets/models/ticket_enums.h"

#include <QColor>
#include <QPixmap>

namespace korvan {

// The Material icons the statuses are drawn with.
enum class TicketStatusIcon {
    inbox,
    build,
    hourglassEmpty,
    checkCircleOutline,
    lockOutline,
    localShippingOutlined,
    undo
};

// The colour and icon of a status, the same on the ticket list, the ticket form's chip and the dashboard.
// The three states that stop the work share amber and the hourglass.
struct TicketStatusVisuals
{
    QColor color;
    TicketStatusIcon icon;

    [[nodiscard]] static TicketStatusVisuals of(TicketStatus status);
    // The status's icon in its colour.
    [[nodiscard]] static QPixmap pixmap(TicketStatus status, int size);
    // The status's icon in another colour (a chip not chosen).
    [[nodiscard]] static QPixmap pixmap(TicketStatus status, int size, const QColor &colour);

    bool operator==(const TicketStatusVisuals &) const = default;
};

} // namespace korvan

#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace korvan {

// The line icons of the ticket pages that the program's common set lacks.
enum class TicketIcon { filterOff, filterList, gridView, inbox, approval, lorry, pause, pdf, image };

[[nodiscard]] QPixmap ticketIconPixmap(TicketIcon icon, int size, const QColor &colour);
[[nodiscard]] QIcon ticketIcon(TicketIcon icon, const QColor &colour, int size = 24);

} // namespace korvan

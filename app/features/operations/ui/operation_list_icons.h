#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace korvan {

// The list's own marks, drawn on the icon grid of the program.
enum class OperationListIcon { filter, filterOff, dateRange, supportAgent };

[[nodiscard]] QPixmap operationListPixmap(OperationListIcon icon, int size, const QColor &colour);
[[nodiscard]] QIcon operationListIcon(OperationListIcon icon, const QColor &colour, int size = 24);

} // namespace korvan

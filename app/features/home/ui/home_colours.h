#pragma once

#include <QColor>

class QWidget;

namespace korvan {

// The theme's error colour, as the dashboard's failure and overdue texts are drawn.
[[nodiscard]] QColor errorColour(const QWidget *context);

} // namespace korvan

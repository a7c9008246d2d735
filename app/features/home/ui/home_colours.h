#pragma once

#include <QColor>

class QWidget;

namespace korvan {

// A hue of the dashboard (a quick action's, a card's mark) in the shade that reads on the theme in force
// for the widget: deep on a light page, pale on a dark one.
[[nodiscard]] QColor readableHue(const QColor &hue, const QWidget *context);

// The theme's error colour, as the dashboard's failure and overdue texts are drawn.
[[nodiscard]] QColor errorColour(const QWidget *context);

} // namespace korvan

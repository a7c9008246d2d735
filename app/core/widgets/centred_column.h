#pragma once

class QWidget;

namespace korvan {

// Fills a screen with a themed page that scrolls when the window is short and returns the widget
// centred in it, where the screen lays out its column: at its preferred width, or, given a maximum, as wide as
// the page up to that maximum.
[[nodiscard]] QWidget *centredScrollingColumn(QWidget *screen, int maximumWidth = 0);

} // namespace korvan

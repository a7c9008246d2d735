#pragma once

class QWidget;

namespace korvan {

// Fills a screen with a themed page that scrolls when the window is short and returns the widget
// centred in it, where the screen lays out its column.
[[nodiscard]] QWidget *centredScrollingColumn(QWidget *screen);

} // namespace korvan

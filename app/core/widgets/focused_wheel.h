#pragma once

class QApplication;

namespace korvan {

// A combo box, spin box, date field or slider takes the mouse wheel only while it has the focus; otherwise the
// wheel scrolls the page under it. Scrolling a long form must never change a field the pointer happens to
// cross, which a later save would store. Installed once for the whole program; a second call does nothing.
void takeWheelOnlyWhenFocused(QApplication &application);

} // namespace korvan

#pragma once

#include <QImage>
#include <QStringList>

class QWidget;

namespace korvan::host {

// Checks a picture of the screen against the program's windows on it: each window's surface must be
// dark under a dark theme and light under a light one (or under the theme a window is marked with, when it
// keeps one of its own; a list's chosen entries, in the accent colour, are not its surface), and every text a user can read there (labels, buttons, fields) must stand out from
// what it is drawn on, as must a labelled button's icon. A window left in the other theme, or text in the
// colour of the other theme, is what it catches. Returns one line per fault, none when all is well.
// Every check box must show its box, and every radio button its ring, on what they are drawn on.
// Every window must also draw the whole of itself: one left see-through is caught as well (a drop-down's open list
// without a background shows the form under it between its entries, which the picture alone cannot tell from a
// surface of its own).
[[nodiscard]] QStringList themeFaultsOnScreen(const QImage &screen, bool dark);

// Whether the window's own drawing, whatever lies under it, covers it: one line when it leaves a large part clear.
[[nodiscard]] QStringList seeThroughFaults(QWidget &window);

} // namespace korvan::host

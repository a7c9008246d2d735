#pragma once

#include <QImage>
#include <QStringList>

class QWidget;

namespace korvan::host {

// Checks a picture of the screen against the program's windows on it: each window's surface must be
// dark under a dark theme and light under a light one (or under the theme a window is marked with, when it
// keeps one of its own), and every text a user can read there (labels, buttons, fields) must stand out from
// what it is drawn on, as must a labelled button's icon. A window left in the other theme, or text in the
// colour of the other theme, is what it catches. Returns one line per fault, none when all is well.
[[nodiscard]] QStringList themeFaultsOnScreen(const QImage &screen, bool dark);

} // namespace korvan::host

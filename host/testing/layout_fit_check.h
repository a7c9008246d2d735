#pragma once

#include <QStringList>

class QWidget;

namespace korvan::host {

// What a user could not read or reach on the page as it stands: a visible widget that passes the page's
// right edge, and a text cut by its widget (a label, a button, a drop-down, or a one-line field whose value
// is wider than it without being shown cut short with the whole value in its tooltip). Empty when every text
// reads whole and everything lies within the page's width.
[[nodiscard]] QStringList layoutFitFaults(const QWidget &page);

} // namespace korvan::host

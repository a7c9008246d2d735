#pragma once

#include <QStringList>

class QWidget;

namespace korvan::host {

// What a user could not read or reach on the page as it stands: a visible widget that passes the page's
// right edge or that of a scrolling area holding it, and a text cut by its widget (a label, a word of a wrapping
// label, a button, a drop-down, a tab of a tab bar too narrow for them all, or a one-line field whose value is wider
// than it without being shown cut short with the whole value in its tooltip). Empty when every text
// reads whole and everything lies within the page's width. With `Shortened::cut`, a value shown cut short counts
// as cut too: for a page whose fields are laid out to show every value whole.
enum class Shortened { allowed, cut };
[[nodiscard]] QStringList layoutFitFaults(const QWidget &page, Shortened shortened = Shortened::allowed);

} // namespace korvan::host

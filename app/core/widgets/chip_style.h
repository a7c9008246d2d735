#pragma once

#include <QtGlobal>

class QPushButton;

namespace korvan {

// The look of the chips of every page (the staff register's filter, a form's stores, the people of a
// section or a task): outlined, filled with the primary colour when checked or marked chosen (property
// "chosen"). Follows the theme.
void styleAsChip(QPushButton &chip);

// A chip on its way in or out of the chosen look, from 0 (plain) to 1 (chosen): its fill grows into the
// primary colour, its text turns to the colour on it halfway. What a change of choice animates.
void setChipHighlight(QPushButton &chip, qreal amount);

} // namespace korvan

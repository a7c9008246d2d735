#pragma once

class QPushButton;

namespace korvan {

// The look of the chips of every page (the staff register's filter, a form's stores, the people of a
// section or a task): outlined, filled with the primary colour when checked or marked chosen (property
// "chosen"). Follows the theme.
void styleAsChip(QPushButton &chip);

} // namespace korvan

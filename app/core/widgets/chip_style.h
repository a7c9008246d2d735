#pragma once

class QPushButton;

namespace korvan {

// The look of the register's chips (the whole-company filter, the form's stores, the section's staff):
// outlined, filled with the primary colour when checked or marked chosen (property "chosen"). Follows
// the theme.
void styleAsChip(QPushButton &chip);

} // namespace korvan

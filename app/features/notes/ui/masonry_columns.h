#pragma once

#include <vector>

namespace korvan {

// Columns of the notes board for a window width: more than 1200 -> 5, more than 900 -> 4, more than
// 600 -> 3, else 2.
[[nodiscard]] int masonryColumnCount(int windowWidth);

// The column of each tile in turn, each placed on the column that is shortest at that point (the
// leftmost of equal ones); spacing is the gap under every tile.
[[nodiscard]] std::vector<int> masonryPlacement(const std::vector<int> &tileHeights, int columns, int spacing = 0);

} // namespace korvan

/*
 * Spreads tiles of unequal height over columns in one greedy pass: the running height of each
 * column decides where the next tile goes, and no tile is moved afterwards.
 */
#include "features/notes/ui/masonry_columns.h"

#include <algorithm>

namespace korvan {

int masonryColumnCount(int windowWidth)
{
    if (windowWidth > 1200)
        return 5;
    if (windowWidth > 900)
        return 4;
    if (windowWidth > 600)
        return 3;
    return 2;
}

std::vector<int> masonryPlacement(const std::vector<int> &tileHeights, int columns, int spacing)
{
    // At least one column, so min_element has something to point at. Heights 100, 50, 30 on two
    // columns without spacing give 0, 1, 1.
    std::vector<int> filled(std::size_t(std::max(columns, 1)), 0);
    std::vector<int> placement;
    placement.reserve(tileHeights.size());
    for (const int height : tileHeights) {
        const auto shortest = std::min_element(filled.begin(), filled.end());
        placement.push_back(int(shortest - filled.begin()));
        *shortest += height + spacing;
    }
    return placement;
}

} // namespace korvan

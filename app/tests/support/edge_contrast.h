#pragma once

#include "core/theme/colour_contrast.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>

namespace korvan::testing {

// The strongest contrast between a box's left edge, as drawn, and what lies just outside it: an outline the eye
// finds on its card reaches 3:1.
[[nodiscard]] inline double edgeContrast(const QImage &picture, const QRect &box)
{
    const int y = box.center().y();
    const QColor outside = picture.pixelColor(box.left() - 3, y);
    double strongest = 1;
    for (int x = box.left(); x < box.left() + 3; ++x)
        strongest = std::max(strongest, contrastRatio(picture.pixelColor(x, y), outside));
    return strongest;
}

} // namespace korvan::testing

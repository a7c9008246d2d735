#pragma once

#include <QColor>

namespace korvan {

// The contrast ratio of two colours as the accessibility guidelines define it: 1 (none) to 21.
[[nodiscard]] double contrastRatio(const QColor &a, const QColor &b);

// The colour made darker on a light background, or lighter on a dark one, until it keeps at least the
// contrast asked for with it (3:1 by default, for bold and large texts and marks), within twelve steps.
[[nodiscard]] QColor readableOn(QColor colour, const QColor &background, double minimumContrast = 3.0);

} // namespace korvan

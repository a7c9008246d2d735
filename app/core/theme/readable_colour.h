#pragma once

#include <QColor>

namespace korvan {

// The colour's own hue at a depth that reads (3:1 at least) on the light and on the dark surfaces
// alike, for coloured text and icons that do not follow the theme.
[[nodiscard]] QColor readableOnAnySurface(const QColor &colour);

} // namespace korvan

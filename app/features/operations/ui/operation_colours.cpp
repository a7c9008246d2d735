#include "features/operations/ui/operation_colours.h"

#include "core/theme/colour_contrast.h"

namespace korvan {

namespace {

// Ordinary text's contrast with a margin.
constexpr double kTextContrast = 5.0;

} // namespace

QColor fillUnderWhite(const QColor &hue)
{
    return readableOn(hue, QColor(Qt::white), kTextContrast);
}

} // namespace korvan

/*
 * Turns one fixed red into a shade readable on the given widget.
 */
#include "features/home/ui/home_colours.h"

#include "core/theme/colour_contrast.h"

namespace korvan {

QColor errorColour(const QWidget *context)
{
    return readableHue(QColor(0xD32F2F), context);
}

} // namespace korvan

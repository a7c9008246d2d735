#include "features/home/ui/home_colours.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"

namespace korvan {

namespace {

// Ordinary text's contrast with a margin: the tinted tiles sit a little nearer the text than the page.
constexpr double kReadableContrast = 5.2;

} // namespace

QColor readableHue(const QColor &hue, const QWidget *context)
{
    return readableOn(hue, KorvanThemeContext::of(context).background(), kReadableContrast);
}

QColor errorColour(const QWidget *context)
{
    return readableHue(QColor(0xD32F2F), context);
}

} // namespace korvan

#include "features/operations/ui/operation_colours.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"

#include <QWidget>

namespace korvan {

namespace {

// Ordinary text's contrast with a margin: the cards' tinted boxes sit a little nearer the text than the page.
constexpr double kTextContrast = 5.0;

} // namespace

QColor operationHue(const QColor &hue, const QWidget *context)
{
    return readableOn(hue, KorvanThemeContext::of(context).background(), kTextContrast);
}

QColor fillUnderWhite(const QColor &hue)
{
    return readableOn(hue, QColor(Qt::white), kTextContrast);
}

} // namespace korvan

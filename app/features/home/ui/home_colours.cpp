#include "features/home/ui/home_colours.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"

#include <algorithm>
#include <cmath>

namespace korvan {

namespace {

// The contrast the dashboard's texts keep with the page, as for ordinary text.
constexpr double kReadableContrast = 4.5;

double luminance(const QColor &colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

QColor readableHue(const QColor &hue, const QWidget *context)
{
    const KorvanThemeContext theme = KorvanThemeContext::of(context);
    const bool dark = theme.theme().scheme.dark;
    // Tinted backgrounds sit a little nearer the text than the page itself: a margin over the page.
    const QColor page = theme.background();
    const QColor hsl = hue.toHsl();
    double lightness = hsl.lightnessF();
    QColor shade = hue;
    while (contrast(shade, page) < kReadableContrast + 0.7 && lightness > 0.02 && lightness < 0.98) {
        lightness += dark ? 0.02 : -0.02;
        shade = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness);
    }
    return shade;
}

QColor errorColour(const QWidget *context)
{
    return readableHue(QColor(0xD32F2F), context);
}

} // namespace korvan

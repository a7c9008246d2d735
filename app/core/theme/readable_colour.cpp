/*
 * Shifts a colour's HSL lightness in small steps, keeping hue and saturation, until its relative
 * luminance lies between two bounds; the darkening loop runs before the lightening one.
 */
#include "core/theme/readable_colour.h"

#include <cmath>

namespace korvan {

namespace {

// Between these relative luminances a colour keeps 3:1 against near-white and near-black surfaces.
constexpr double kDarkest = 0.15;
constexpr double kLightest = 0.2;

double channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

} // namespace

QColor readableOnAnySurface(const QColor &colour)
{
    QColor adjusted = colour.toHsl();
    for (int step = 0; step < 40 && luminance(adjusted) > kLightest; ++step)
        adjusted.setHslF(adjusted.hslHueF(), adjusted.hslSaturationF(), adjusted.lightnessF() * 0.97);
    // The added 0.005 gets pure black moving, since a lightness of 0 stays 0 under multiplication;
    // the step limit ends the loop whatever the luminance.
    for (int step = 0; step < 40 && luminance(adjusted) < kDarkest; ++step)
        adjusted.setHslF(adjusted.hslHueF(), adjusted.hslSaturationF(), std::min(1.0, adjusted.lightnessF() * 1.03 + 0.005));
    return adjusted.toRgb();
}

} // namespace korvan

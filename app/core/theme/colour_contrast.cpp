/*
 * Measures contrast by relative luminance and shifts colours until they read well. Two of the
 * helpers only choose a background and a threshold for readableOn, which does the stepping.
 * readableOnAnySurface knows no background and steers the luminance into a fixed band instead. The
 * loops have a step limit, so they end even when the goal is not reached.
 */
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"

#include <algorithm>
#include <cmath>

namespace korvan {

namespace {

double luminance(const QColor &colour)
{
    // Undoes the sRGB curve of a channel, since the weights below apply to linear light.
    const auto channel = [](float value) {
        return value <= 0.03928f ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// Between these relative luminances a colour keeps 3:1 against near-white and near-black surfaces.
constexpr double kDarkest = 0.15;
// At 0.2 the contrast with pure white is 1.05 / 0.25 = 4.2; at 0.15 that with pure black is 0.20 /
// 0.05 = 4.
constexpr double kLightest = 0.2;

constexpr double kHueContrast = 5.2;
constexpr double kOrdinaryTextContrast = 4.5;

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(QColor colour, const QColor &background, double minimumContrast)
{
    // The direction is fixed by the background alone. A colour that already has the contrast is
    // returned unchanged.
    const bool darkBackground = luminance(background) < 0.2;
    for (int step = 0; step < 12 && contrastRatio(colour, background) < minimumContrast; ++step)
        colour = darkBackground ? colour.lighter(115) : colour.darker(115);
    return colour;
}

QString styleSheetColour(const QColor &colour)
{
    // The alpha is written from 0 to 255, so black at half strength gives "rgba(0, 0, 0, 128)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

QColor composedOver(const QColor &top, const QColor &bottom)
{
    const float alpha = top.alphaF();
    // The bottom colour's own alpha is not used and the result is opaque: black at 0.25 over white
    // gives 0.75 in each channel.
    const auto mix = [alpha](float up, float down) { return up * alpha + down * (1 - alpha); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

QColor fillUnderWhiteText(const QColor &colour)
{
    return readableOn(colour, Qt::white, kOrdinaryTextContrast);
}

QColor readableHue(const QColor &hue, const QWidget *context)
{
    return readableOn(hue, KorvanThemeContext::of(context).background(), kHueContrast);
}

QColor readableOnAnySurface(const QColor &colour)
{
    // In HSL the lightness can change while hue and saturation stay.
    QColor adjusted = colour.toHsl();
    for (int step = 0; step < 40 && luminance(adjusted) > kLightest; ++step)
        adjusted.setHslF(adjusted.hslHueF(), adjusted.hslSaturationF(), adjusted.lightnessF() * 0.97);
    for (int step = 0; step < 40 && luminance(adjusted) < kDarkest; ++step)
        adjusted.setHslF(adjusted.hslHueF(), adjusted.hslSaturationF(),
                         std::min(1.0, adjusted.lightnessF() * 1.03 + 0.005));
    return adjusted.toRgb();
}

} // namespace korvan

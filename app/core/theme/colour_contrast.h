#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace korvan {

// The contrast ratio of two colours as the accessibility guidelines define it: 1 (none) to 21.
[[nodiscard]] double contrastRatio(const QColor &a, const QColor &b);

// The colour made darker on a light background, or lighter on a dark one, until it keeps at least the
// contrast asked for with it (3:1 by default, for bold and large texts and marks), within twelve steps.
[[nodiscard]] QColor readableOn(QColor colour, const QColor &background, double minimumContrast = 3.0);

// A colour as a style sheet writes it, its transparency kept: "rgba(r, g, b, a)".
[[nodiscard]] QString styleSheetColour(const QColor &colour);

// What a see-through colour laid over an opaque one shows: a tint on its surface, for one.
[[nodiscard]] QColor composedOver(const QColor &top, const QColor &bottom);

// The colour deepened until white text on it reads as ordinary text does (4.5:1): the fill of a filled button,
// chip or message bar with white text.
[[nodiscard]] QColor fillUnderWhiteText(const QColor &colour);

// A hue (a type's, a status's, a card's mark) as text or mark on the theme in force for the widget: deeper on
// a light page, paler on a dark one, with ordinary text's contrast and a margin, since tinted boxes sit a
// little nearer the text than the page.
[[nodiscard]] QColor readableHue(const QColor &hue, const QWidget *context);

// The colour's own hue at a depth that reads (3:1 at least) on the light and on the dark surfaces
// alike, for coloured text and icons that do not follow the theme.
[[nodiscard]] QColor readableOnAnySurface(const QColor &colour);

} // namespace korvan

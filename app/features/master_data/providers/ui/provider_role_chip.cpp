#include "features/master_data/providers/ui/provider_role_chip.h"

#include "core/theme/korvan_theme_context.h"

#include <cmath>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

double luminance(const QColor &colour)
{
    const auto channel = [](float value) {
        return value <= 0.03928f ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

QColor readableOn(QColor colour, const QColor &background)
{
    const bool darkBackground = luminance(background) < 0.2;
    for (int step = 0; step < 12 && contrast(colour, background) < 3.0; ++step)
        colour = darkBackground ? colour.lighter(115) : colour.darker(115);
    return colour;
}

ProviderRoleChip::ProviderRoleChip(const QString &label, const QColor &colour, QWidget *parent)
    : QPushButton(label, parent), m_colour(colour)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(32);
    connect(this, &QPushButton::toggled, this, [this] { restyle(); });
    followKorvanTheme(*this, [this] { restyle(); });
    restyle();
}

// The text keeps the theme's colour so that it reads on light and dark pages alike; the role's colour
// is in the outline and the fill.
void ProviderRoleChip::restyle()
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    const QColor outline = readableOn(m_colour, theme.background());
    QColor fill = m_colour;
    fill.setAlphaF(isChecked() ? 0.35f : 0.08f);
    setStyleSheet(u"QPushButton { border: 1px solid %1; border-radius: 16px; padding: 4px 14px; background: %2;"
                  " color: %3; font-weight: %4; }"_s.arg(outline.name(), fill.name(QColor::HexArgb),
                                                         theme.primaryText().name(),
                                                         isChecked() ? u"bold"_s : u"normal"_s));
}

} // namespace korvan

/*
 * A checkable button that rebuilds its own style sheet whenever its checked state or the theme
 * changes. The look is written into the sheet as fixed colours, so each such change must pass
 * through restyle.
 */
#include "features/master_data/providers/ui/provider_role_chip.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

ProviderRoleChip::ProviderRoleChip(const QString &label, const QColor &colour, QWidget *parent, OnLook onLook)
    : QPushButton(label, parent), m_colour(colour), m_onLook(onLook)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(32);
    // toggled fires for clicks and for setChecked alike, so chips switched by code are restyled
    // too.
    connect(this, &QPushButton::toggled, this, [this] { restyle(); });
    followKorvanTheme(*this, [this] { restyle(); });
    restyle();
}

// The text keeps the theme's colour so that it reads on light and dark pages alike; the role's colour
// is in the outline and the fill.
void ProviderRoleChip::restyle()
{
    if (isChecked() && m_onLook == OnLook::filled) {
        const QColor fill = fillUnderWhiteText(m_colour);
        // %1 stands twice, so the one argument colours both border and background.
        setStyleSheet(u"QPushButton { border: 1px solid %1; border-radius: 16px; padding: 4px 14px; background: %1;"
                      " color: white; font-weight: bold; }"_s.arg(fill.name()));
        return;
    }
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    const QColor outline = readableOn(m_colour, theme.background());
    QColor fill = m_colour;
    // On a scale of 255 this is about 89 when on and 20 when off.
    fill.setAlphaF(isChecked() ? 0.35f : 0.08f);
    // The fill is named as HexArgb because plain name() drops the alpha, which would make the tint
    // opaque.
    setStyleSheet(u"QPushButton { border: 1px solid %1; border-radius: 16px; padding: 4px 14px; background: %2;"
                  " color: %3; font-weight: %4; }"_s.arg(outline.name(), fill.name(QColor::HexArgb),
                                                         theme.primaryText().name(),
                                                         isChecked() ? u"bold"_s : u"normal"_s));
}

} // namespace korvan

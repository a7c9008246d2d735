/*
 * Draws icon, label and border in one theme-adjusted shade, over a faint tint of the unadjusted
 * colour. The constructor subscribes restyle() to theme changes and also runs it once itself for
 * the first look.
 */
#include "features/home/ui/quick_action_button.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "features/home/ui/home_colours.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QuickActionButton::QuickActionButton(KorvanIcon icon, const QString &label, const QColor &color,
                                     std::function<void()> onTap, bool isCompact, QWidget *parent)
    : QPushButton(label, parent), m_icon(icon), m_color(color)
{
    setObjectName(u"quickAction"_s);
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    setCompact(isCompact);
    followKorvanTheme(*this, [this] { restyle(); });
    restyle();
}

void QuickActionButton::restyle()
{
    const QColor shade = readableHue(m_color, this);
    setIcon(QIcon(korvanIconPixmap(m_icon, 24, shade)));
    // The first argument fills both %1 places, text and border. The tint takes m_color's own
    // channels at alpha 28 of 255, about 11%.
    setStyleSheet(u"QPushButton#quickAction { color: %1; font-weight: bold; background: rgba(%2,%3,%4,28);"
                  " border: 1px solid %1; border-radius: 12px; padding: 6px 12px; }"_s.arg(shade.name())
                      .arg(m_color.red())
                      .arg(m_color.green())
                      .arg(m_color.blue()));
}

void QuickActionButton::setCompact(bool isCompact)
{
    // The pixmap is drawn at 24, so the compact 18 only scales it down and needs no restyle().
    setIconSize(isCompact ? QSize(18, 18) : QSize(24, 24));
    setMinimumHeight(isCompact ? 36 : 48);
}

} // namespace korvan

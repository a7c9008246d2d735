#include "features/home/ui/quick_action_button.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QuickActionButton::QuickActionButton(const QPixmap &icon, const QString &label, const QColor &color,
                                     std::function<void()> onTap, bool isCompact, QWidget *parent)
    : QPushButton(QIcon(icon), label, parent), m_color(color)
{
    setObjectName(u"quickAction"_s);
    QColor tint = color;
    tint.setAlpha(28);
    setStyleSheet(u"QPushButton { color: %1; font-weight: bold; background: rgba(%2,%3,%4,%5); border: 1px solid %1;"
                  " border-radius: 12px; padding: 6px 12px; }"_s
                      .arg(color.name())
                      .arg(tint.red())
                      .arg(tint.green())
                      .arg(tint.blue())
                      .arg(tint.alpha()));
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    setCompact(isCompact);
}

void QuickActionButton::setCompact(bool isCompact)
{
    setIconSize(isCompact ? QSize(18, 18) : QSize(24, 24));
    setMinimumHeight(isCompact ? 36 : 48);
}

} // namespace korvan

#include "features/master_data/staff/ui/staff_avatar.h"

#include "core/theme/korvan_theme_context.h"

#include <QPainter>

namespace korvan {

QString staffInitial(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

namespace {

void paintAvatar(QPainter &painter, const QRect &area, const QString &name, const QColor &fill, const QColor &text)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(area);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(8, area.height() * 2 / 5));
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(area, Qt::AlignCenter, staffInitial(name));
}

} // namespace

QPixmap staffAvatarPixmap(const QString &name, int size, const QColor &fill, const QColor &text)
{
    QPixmap avatar(size, size);
    avatar.fill(Qt::transparent);
    QPainter painter(&avatar);
    paintAvatar(painter, avatar.rect(), name, fill, text);
    return avatar;
}

StaffAvatar::StaffAvatar(const QString &name, int size, QWidget *parent) : QWidget(parent), m_name(name)
{
    setObjectName(QStringLiteral("staffAvatar"));
    setFixedSize(size, size);
}

void StaffAvatar::paintEvent(QPaintEvent *)
{
    // The theme in force when painted, so a change of theme needs no restyling.
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    QPainter painter(this);
    paintAvatar(painter, rect(), m_name, theme.primary(), theme.theme().scheme.onPrimary);
}

} // namespace korvan

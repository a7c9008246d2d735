/*
 * Draws a filled ellipse with bold centred text, either straight onto a caller's painter or into a
 * new square pixmap through the same routine.
 */
#include "core/widgets/initial_avatar.h"

#include <QPainter>

#include <algorithm>

namespace korvan {

void paintInitialAvatar(QPainter &painter, const QRect &area, const QString &initial, const QColor &fill,
                        const QColor &text)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(area);
    QFont font = painter.font();
    font.setBold(true);
    // Two fifths of the height, but at least 8 pixels: 40 gives 16, while 16 would give 6 and is
    // held at 8.
    font.setPixelSize(std::max(8, area.height() * 2 / 5));
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(area, Qt::AlignCenter, initial);
}

QPixmap initialAvatarPixmap(const QString &initial, int size, const QColor &fill, const QColor &text)
{
    QPixmap avatar(size, size);
    avatar.fill(Qt::transparent);
    QPainter painter(&avatar);
    paintInitialAvatar(painter, avatar.rect(), initial, fill, text);
    return avatar;
}

} // namespace korvan

#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;

namespace korvan {

// A disc of the fill colour with a person's initial in the text colour, as the registers and pickers show
// people and customers.
void paintInitialAvatar(QPainter &painter, const QRect &area, const QString &initial, const QColor &fill,
                        const QColor &text);
[[nodiscard]] QPixmap initialAvatarPixmap(const QString &initial, int size, const QColor &fill, const QColor &text);

} // namespace korvan

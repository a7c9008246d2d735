#pragma once

#include "features/attachments/ui/attachment_tile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

namespace korvan::testing {

// A photo red on its left half and blue on its right, so that a half turn shows: blue on the left.
inline QByteArray redAndBluePhoto()
{
    QImage image(QSize(64, 48), QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(32, 0, 32, 48, Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Whether the tile draws that photo turned by half a turn: blue on its picture's left, red on its right.
[[nodiscard]] inline bool showsHalfTurned(AttachmentTile &tile)
{
    const QImage shot = tile.grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const int y = int(tile.height() / 3 * ratio);
    const QColor left = shot.pixelColor(int(tile.width() / 4 * ratio), y);
    const QColor right = shot.pixelColor(int(tile.width() * 3 / 4 * ratio), y);
    return left.blue() > left.red() && right.red() > right.blue();
}

} // namespace korvan::testing

#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSet>

namespace korvan::testing {

// The colours an icon is drawn in, counting only its solid pixels (the anti-aliased rim blends with nothing).
[[nodiscard]] inline QSet<QRgb> inksOf(const QIcon &icon, int size = 24)
{
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> inks;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                inks.insert(image.pixel(x, y) | 0xFF000000);
    return inks;
}

} // namespace korvan::testing

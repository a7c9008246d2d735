#include "previews/photo_preview.h"

#include <pictures/bounded_picture.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace korvan::gateway::previews {

namespace {

constexpr int kJpegQuality = 80;

// JPEG has no transparency: what was see-through reads as white, as on the tiles.
QImage opaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

} // namespace

QString previewKeyOf(const QString &objectKey)
{
    return QString(objectKey).append(kPreviewSuffix);
}

std::optional<QByteArray> photoPreview(const QByteArray &content, QDeadlineTimer deadline)
{
    const std::optional<QImage> image = pictures::boundedPicture(content, QSize(kPreviewSide, kPreviewSide), deadline);
    if (!image)
        return std::nullopt;
    QByteArray encoded;
    QBuffer target(&encoded);
    target.open(QIODevice::WriteOnly);
    if (!opaque(*image).save(&target, "JPEG", kJpegQuality))
        return std::nullopt;
    return encoded;
}

} // namespace korvan::gateway::previews

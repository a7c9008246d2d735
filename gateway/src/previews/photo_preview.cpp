#include "previews/photo_preview.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace korvan::gateway::previews {

namespace {

// A 48-megapixel photo decodes within this at the preview's scale; a picture that claims more is refused before
// its pixels are allocated.
constexpr int kDecodeLimitMegabytes = 128;
constexpr int kJpegQuality = 80;

// Only the raster formats of cameras and screenshots: vector and document formats are never rendered here.
bool isPhotoFormat(const QByteArray &format)
{
    static const QList<QByteArray> photos{"jpeg", "jpg", "png", "webp", "gif", "bmp"};
    return photos.contains(format.toLower());
}

// The photo's bytes, refused to its decoder once the deadline has passed: decoders read as they go, so a slow
// one stops at its next read instead of running on.
class BytesUntil final : public QBuffer
{
public:
    BytesUntil(const QByteArray &content, QDeadlineTimer deadline) : m_deadline(deadline)
    {
        setData(content);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    [[nodiscard]] bool ranOut() const { return m_ranOut; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_deadline.hasExpired()) {
            m_ranOut = true;
            return -1;
        }
        return QBuffer::readData(data, maxSize);
    }

private:
    QDeadlineTimer m_deadline;
    bool m_ranOut = false;
};

bool plausiblePhotoSize(QSize size)
{
    return size.isValid() && !size.isEmpty() && size.width() <= kMaxPreviewSide && size.height() <= kMaxPreviewSide &&
           qint64(size.width()) * size.height() <= kMaxPreviewPixels;
}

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
    BytesUntil source(content, deadline);
    QImageReader reader(&source);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kDecodeLimitMegabytes);
    if (!isPhotoFormat(reader.format()))
        return std::nullopt;
    const QSize full = reader.size();
    if (!plausiblePhotoSize(full))
        return std::nullopt;
    // Decoded straight at the preview's size: a JPEG's decoder then skips most of a photo's pixels.
    reader.setScaledSize(full.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio).boundedTo(full));
    QImage image = reader.read();
    // A JPEG decoder denied its bytes finishes the picture in grey: no preview rather than a half one.
    if (image.isNull() || source.ranOut())
        return std::nullopt;
    if (image.width() > kPreviewSide || image.height() > kPreviewSide)
        image = image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray encoded;
    QBuffer target(&encoded);
    target.open(QIODevice::WriteOnly);
    if (!opaque(image).save(&target, "JPEG", kJpegQuality))
        return std::nullopt;
    return encoded;
}

} // namespace korvan::gateway::previews

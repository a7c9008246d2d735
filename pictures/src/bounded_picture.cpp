#include "pictures/bounded_picture.h"

#include "jpeg_layout.h"
#include "pictures/exif_orientation.h"

#include <QIODevice>
#include <QImageReader>
#include <QList>
#include <QTransform>

#include <algorithm>
#include <cstring>

namespace korvan::pictures {

namespace {

// Qt limits the pixels of a decoded picture to this; at a tile's or a preview's scale a photo needs a few.
constexpr int kDecodeLimitMegabytes = 128;

// Only the raster formats of cameras and screenshots: vector and document formats are never rendered here.
bool isPhotoFormat(const QByteArray &format)
{
    static const QList<QByteArray> photos{"jpeg", "jpg", "png", "webp", "gif", "bmp"};
    return photos.contains(format.toLower());
}

bool plausibleSize(QSize size)
{
    return size.isValid() && !size.isEmpty() && size.width() <= kMaxSide && size.height() <= kMaxSide &&
           qint64(size.width()) * size.height() <= kMaxPixels;
}

bool withinJpegLimits(const JpegLayout &layout)
{
    return layout.readWhole && layout.scans <= kMaxJpegScans &&
           layout.workingBytes() <= qint64(kJpegWorkingMegabytes) * 1'000'000;
}

// The photo's bytes, refused to its decoder once the deadline has passed: decoders read as they go (Qt's JPEG decoder
// 4 KiB at a time), so a slow one stops at its next read instead of running on. Not a QBuffer, whose bytes Qt's
// JPEG decoder would take all at once without ever asking the device again. Every read is answered in full: Qt's
// PNG decoder takes a short one for the whole.
class BytesUntil final : public QIODevice
{
public:
    BytesUntil(const QByteArray &content, QDeadlineTimer deadline) : m_content(content), m_deadline(deadline)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    [[nodiscard]] bool ranOut() const { return m_ranOut; }

    [[nodiscard]] qint64 size() const override { return m_content.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_deadline.hasExpired()) {
            m_ranOut = true;
            return -1;
        }
        // As QBuffer, at pos(): where the reader stands, past what the device has already handed over.
        const qint64 count = std::min(maxSize, m_content.size() - pos());
        if (count <= 0)
            return 0;
        std::memcpy(data, m_content.constData() + pos(), size_t(count));
        return count;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_content;
    const QDeadlineTimer m_deadline;
    bool m_ranOut = false;
};

QImage rotatedClockwise(const QImage &image, int quarterTurns)
{
    return image.transformed(QTransform().rotate(90.0 * quarterTurns));
}

} // namespace

QImage upright(const QImage &stored, int orientation)
{
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return rotatedClockwise(stored, 2);
    case 4:
        return stored.mirrored(false, true);
    case 5:
        return rotatedClockwise(stored, 1).mirrored(true, false); // transpose
    case 6:
        return rotatedClockwise(stored, 1);
    case 7:
        return rotatedClockwise(stored, 1).mirrored(false, true); // transverse
    case 8:
        return rotatedClockwise(stored, 3);
    default:
        return stored;
    }
}

std::optional<QImage> boundedPicture(const QByteArray &content, QSize box, QDeadlineTimer deadline)
{
    if (const std::optional<JpegLayout> layout = jpegLayout(content); layout && !withinJpegLimits(*layout))
        return std::nullopt;
    BytesUntil source(content, deadline);
    QImageReader reader(&source);
    reader.setDecideFormatFromContent(true);
    // The orientation is read by our own parser, which finds it in PNG and WebP files too.
    reader.setAutoTransform(false);
    reader.setAllocationLimit(kDecodeLimitMegabytes);
    if (!isPhotoFormat(reader.format()))
        return std::nullopt;
    const QSize full = reader.size();
    if (!plausibleSize(full))
        return std::nullopt;
    // Decoded straight at the box's size, turned as the photo is stored: a JPEG's decoder then skips most of a
    // photo's pixels.
    const int orientation = readExifOrientation(content).value_or(1);
    const QSize storedBox = orientation >= 5 && orientation <= 8 ? box.transposed() : box;
    reader.setScaledSize(full.scaled(storedBox, Qt::KeepAspectRatio).boundedTo(full));
    QImage image = reader.read();
    // A JPEG decoder denied its bytes finishes the picture in grey: none rather than a half one.
    if (image.isNull() || source.ranOut())
        return std::nullopt;
    return upright(image, orientation);
}

} // namespace korvan::pictures

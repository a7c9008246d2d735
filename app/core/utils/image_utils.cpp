#include "core/utils/image_utils.h"

#include "core/data/app_exception.h"

#include <pictures/bounded_picture.h>
#include <pictures/exif_orientation.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <cmath>
#include <optional>

namespace korvan {

namespace ImageUtils {
namespace {

[[nodiscard]] QString normalizedExtension(const QString &extension)
{
    return extension.toLower().remove(QLatin1Char('.'));
}

// The orientation tag is read by our own parser, so the codec must not act on it a second time.
[[nodiscard]] std::optional<QImage> decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

[[nodiscard]] QImage rotatedClockwise(const QImage &image, int quarterTurns)
{
    return image.transformed(QTransform().rotate(90.0 * quarterTurns));
}

[[nodiscard]] bool needsOrientation(const std::optional<int> &orientation)
{
    return orientation.has_value() && *orientation != 1;
}

[[nodiscard]] std::optional<QByteArray> encode(const QImage &image, const char *format, int quality)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return std::nullopt;
    return out;
}

// PNG stays PNG so that transparency survives an edit; every other kind becomes a JPEG.
[[nodiscard]] std::optional<QByteArray> encodeForExtension(const QImage &image, const QString &extension)
{
    if (normalizedExtension(extension) == QLatin1String("png"))
        return encode(image, "PNG", -1);
    return encode(image, "JPEG", kEditJpegQuality);
}

[[nodiscard]] QImage fitForPdf(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    if (width <= kPdfMaxSide && height <= kPdfMaxSide)
        return image;
    QSize target;
    if (width < height)
        target = QSize(static_cast<int>(std::lround(double(width) / height * kPdfMaxSide)), kPdfMaxSide);
    else
        target = QSize(kPdfMaxSide, static_cast<int>(std::lround(kPdfMaxSide / (double(width) / height))));
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QByteArray normalizeOrientation(const QByteArray &bytes, const QString &extension)
{
    // The tag is looked at first: an upright file is given back without being decoded at all.
    const std::optional<int> orientation = pictures::readExifOrientation(bytes);
    if (!needsOrientation(orientation))
        return bytes;
    const std::optional<QImage> image = decode(bytes);
    if (!image)
        return bytes;
    return encodeForExtension(pictures::upright(*image, *orientation), extension).value_or(bytes);
}

QByteArray compressForPdf(const QByteArray &bytes)
{
    std::optional<QImage> image = decode(bytes);
    if (!image)
        return bytes;
    if (const std::optional<int> orientation = pictures::readExifOrientation(bytes); needsOrientation(orientation))
        image = pictures::upright(*image, *orientation);
    return encode(fitForPdf(*image), "JPEG", kPdfJpegQuality).value_or(bytes);
}

QByteArray encodeBgraPixelsToJpg(QByteArrayView pixels, int width, int height)
{
    if (width <= 0 || height <= 0 || pixels.size() < qsizetype(width) * height * 4)
        throw AppException(QStringLiteral("Immagine non valida: le dimensioni non corrispondono ai pixel"));
    // Blue, green, red, alpha in memory is RGBA8888 with red and blue exchanged, whatever the byte order.
    const QImage bgra(reinterpret_cast<const uchar *>(pixels.data()), width, height, width * 4,
                      QImage::Format_RGBA8888);
    const std::optional<QByteArray> jpeg = encode(fitForPdf(bgra.rgbSwapped()), "JPEG", kPdfJpegQuality);
    if (!jpeg)
        throw AppException(QStringLiteral("Impossibile codificare l'immagine in JPEG"));
    return *jpeg;
}

QByteArray rotateBytes(const QByteArray &bytes, const QString &extension, int quarterTurns)
{
    const int turns = quarterTurns & 3;
    if (turns == 0)
        return bytes;
    std::optional<QImage> image = decode(bytes);
    if (!image)
        return bytes;
    // The turn is meant as the user sees the picture, so a stored orientation is settled first; the new
    // file carries no orientation of its own.
    if (const std::optional<int> orientation = pictures::readExifOrientation(bytes); needsOrientation(orientation))
        image = pictures::upright(*image, *orientation);
    return encodeForExtension(rotatedClockwise(*image, turns), extension).value_or(bytes);
}

bool isImageExtension(const QString &extension)
{
    static const QStringList kImageExtensions{"jpg", "jpeg", "png", "webp", "bmp"};
    return kImageExtensions.contains(normalizedExtension(extension));
}

bool isImagePath(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == path.size() - 1)
        return false;
    return isImageExtension(path.mid(dot + 1));
}

} // namespace ImageUtils

} // namespace korvan

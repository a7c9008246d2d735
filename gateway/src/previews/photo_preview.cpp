/*
 * Turns a stored photo into a small JPEG, spending as little as possible on files that are no
 * photos. A file passes the cheap tests first, its size and its opening bytes, and only then is it
 * read whole, decoded within the deadline, flattened onto white and encoded. A file that cannot be
 * opened is reported apart from one that yields no picture.
 */
#include "previews/photo_preview.h"

#include <pictures/bounded_picture.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace korvan::gateway::previews {

namespace {

constexpr int kJpegQuality = 80;

// What Qt's readers of those formats look for before they take a file: no other file is one of theirs.
constexpr qsizetype kHeadBytes = 12;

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

bool startsLikePhoto(QByteArrayView head)
{
    const auto startsWith = [&](QByteArrayView magic, qsizetype at = 0) {
        // The length is tested first because slicing past the end is not allowed; a head too short
        // simply does not match.
        return head.size() >= at + magic.size() && head.sliced(at, magic.size()) == magic;
    };
    // RIFF also opens WAV and AVI files, so WebP needs its own mark at byte 8 too, which takes all
    // 12 bytes of the head.
    return startsWith("\xFF\xD8") || startsWith("\x89PNG\r\n\x1A\n") || startsWith("GIF87a") || startsWith("GIF89a") ||
           startsWith("BM") || (startsWith("RIFF") && startsWith("WEBP", 8));
}

PhotoFilePreview photoFilePreview(const QString &path, QDeadlineTimer deadline)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {.fileRead = false, .preview = std::nullopt};
    // The default result says the file was read but has no preview, which callers can tell from a
    // file that did not open.
    if (file.size() > kMaxPhotoFileBytes)
        return {};
    QByteArray content = file.read(kHeadBytes);
    if (!startsLikePhoto(content))
        return {};
    // Reading goes on after the head, so appending the rest gives the whole file without reading
    // it twice.
    content += file.readAll();
    return {.fileRead = true, .preview = photoPreview(content, deadline)};
}

} // namespace korvan::gateway::previews

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace korvan {

// Image processing done before files are stored or laid out in PDFs. Every operation takes and gives the
// encoded bytes of a file. The conversions that can fall back give the input back untouched when there is
// nothing to do or anything fails, so the caller always has something to store.
namespace ImageUtils {

inline constexpr int kPdfMaxSide = 1800;
inline constexpr int kPdfJpegQuality = 78;
inline constexpr int kEditJpegQuality = 92;

// Turns a non-upright EXIF orientation into the pixels; PNG out for the extension "png", JPEG otherwise.
[[nodiscard]] QByteArray normalizeOrientation(const QByteArray &bytes, const QString &extension);

// An upright JPEG whose longest side is at most 1800 pixels.
[[nodiscard]] QByteArray compressForPdf(const QByteArray &bytes);

// A JPEG of raw pixels laid out blue, green, red, alpha, row after row, longest side at most 1800 pixels.
// Throws AppException when the buffer does not hold the image or the JPEG cannot be written.
[[nodiscard]] QByteArray encodeBgraPixelsToJpg(QByteArrayView pixels, int width, int height);

// Turns the image clockwise by the given number of quarter turns (-1 counts as 3).
[[nodiscard]] QByteArray rotateBytes(const QByteArray &bytes, const QString &extension, int quarterTurns);

[[nodiscard]] bool isImageExtension(const QString &extension);
[[nodiscard]] bool isImagePath(const QString &path);

} // namespace ImageUtils

} // namespace korvan

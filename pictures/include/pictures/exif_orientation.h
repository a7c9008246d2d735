#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace korvan::pictures {

// Reads the orientation tag (274) of the first image directory of a file's EXIF block. The EXIF block is
// found in a JPEG APP1 segment, a PNG eXIf chunk or a WebP EXIF chunk; anything else has no orientation.
// Malformed data gives no orientation rather than an error: the image is then used as stored.
[[nodiscard]] std::optional<int> readExifOrientation(QByteArrayView file);

// The orientation tag of a bare TIFF-structured EXIF block (starting at its byte-order mark).
[[nodiscard]] std::optional<int> readTiffOrientation(QByteArrayView tiff);

} // namespace korvan::pictures

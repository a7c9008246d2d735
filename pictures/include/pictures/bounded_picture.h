#pragma once

#include "pictures/picture_limits.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QImage>
#include <QSize>

#include <optional>

namespace korvan::pictures {

// The picture as a photo's EXIF orientation (1 to 8) says its stored rows and columns are shown.
[[nodiscard]] QImage upright(const QImage &stored, int orientation);

// The picture of a photo's bytes, upright by its EXIF orientation and decoded straight at a size within `box` (never enlarged). Nothing
// for content that is not a raster photo (a PDF, an SVG, a document, bytes that do not decode), whose header
// claims more than a photo's size, whose decoding would take more memory or more scans than a photo's, that is a JPEG
// whose segments cannot be read whole, or that is not decoded by the deadline.
[[nodiscard]] std::optional<QImage> boundedPicture(const QByteArray &content, QSize box, QDeadlineTimer deadline);

} // namespace korvan::pictures

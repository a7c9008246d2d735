#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvan::gateway::previews {

// The small picture the platform keeps beside a stored photo, so that a grid of files fetches a few kilobytes a
// tile rather than whole photos.
inline constexpr int kPreviewSide = 400;

// A preview lies in its photo's folder, so the rules that let a reader see the photo let them see its preview and
// no one else. The attachments table finds a row's preview by the same suffix.
inline constexpr QStringView kPreviewSuffix = u".preview.jpg";

[[nodiscard]] QString previewKeyOf(const QString &objectKey);

// A JPEG at most kPreviewSide on its longer side, upright. Nothing for content that is not a photo (a PDF, an
// SVG, a document, bytes that do not decode) or whose decoded picture would take more memory than a photo does.
[[nodiscard]] std::optional<QByteArray> photoPreview(const QByteArray &content);

} // namespace korvan::gateway::previews

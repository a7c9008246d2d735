#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <optional>

namespace korvan::gateway::previews {

// The small picture the platform keeps beside a stored photo, so that a grid of files fetches a few kilobytes a
// tile rather than whole photos.
inline constexpr int kPreviewSide = 400;

// A preview lies in its photo's folder, so the rules that let a reader see the photo let them see its preview and
// no one else. The attachments table finds a row's preview by the same suffix.
inline constexpr QStringView kPreviewSuffix = u".preview.jpg";

// A photo's plausible size, read from its header before any pixel: a picture that claims more is never decoded.
inline constexpr qint64 kMaxPreviewPixels = 100'000'000;
inline constexpr int kMaxPreviewSide = 20'000;
// How long one preview may take; a decoder still reading then gets no more bytes.
inline constexpr std::chrono::milliseconds kPreviewBudget{5000};

[[nodiscard]] QString previewKeyOf(const QString &objectKey);

// A JPEG at most kPreviewSide on its longer side, upright. Nothing for content that is not a photo (a PDF, an
// SVG, a document, bytes that do not decode), that claims more than a photo's size, whose decoded picture would
// take more memory than a photo does, or that is not decoded by the deadline.
[[nodiscard]] std::optional<QByteArray> photoPreview(const QByteArray &content,
                                                     QDeadlineTimer deadline = QDeadlineTimer(kPreviewBudget));

} // namespace korvan::gateway::previews

#pragma once

#include <pictures/picture_limits.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <optional>

namespace korvan::gateway::previews {

// The small picture the platform keeps beside a stored photo, so that a grid of files fetches a few kilobytes a
// tile rather than whole photos.
inline constexpr int kPreviewSide = 400;

// A preview lies in its photo's folder, so the rules that let a reader see the photo let them see its preview and
// no one else. The attachments table finds a row's preview by the same suffix.
inline constexpr QStringView kPreviewSuffix = u".preview.jpg";

// How long one preview may take: the decoding budget of any picture sent.
inline constexpr std::chrono::milliseconds kPreviewBudget = pictures::kDecodeBudget;

[[nodiscard]] QString previewKeyOf(const QString &objectKey);

// A JPEG at most kPreviewSide on its longer side, upright; nothing for content that pictures::boundedPicture
// refuses.
[[nodiscard]] std::optional<QByteArray> photoPreview(const QByteArray &content,
                                                     QDeadlineTimer deadline = QDeadlineTimer(kPreviewBudget));

} // namespace korvan::gateway::previews

#pragma once

#include <pictures/picture_limits.h>

#include <QByteArray>
#include <QByteArrayView>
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

// A decoder reads at most this much of a file: a photo's file weighs a few megabytes, and the two decoders hold at
// most twice this.
inline constexpr qint64 kMaxPhotoFileBytes = 128LL * 1024 * 1024;

// True when the first bytes are those of a picture format that photoPreview decodes (JPEG, PNG, WebP, GIF, BMP):
// of anything else, most of all documents, nothing more is read.
[[nodiscard]] bool startsLikePhoto(QByteArrayView head);

// What a stored photo's file gave.
struct PhotoFilePreview
{
    // False when the file could not be opened: it is lost, or lies where this gateway does not store files.
    bool fileRead = true;
    // Nothing for a file that is no picture, or one over kMaxPhotoFileBytes.
    std::optional<QByteArray> preview;
};

// The preview of the photo in the file, which is read whole only when its first bytes are a picture's.
[[nodiscard]] PhotoFilePreview photoFilePreview(const QString &path,
                                                QDeadlineTimer deadline = QDeadlineTimer(kPreviewBudget));

} // namespace korvan::gateway::previews

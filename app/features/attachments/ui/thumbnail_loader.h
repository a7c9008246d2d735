#pragma once

#include "features/attachments/models/attachment_model.h"
#include "features/attachments/ui/attachment_services.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvan {

// Side of the box a thumbnail is made for: enough for a tile at twice its largest size.
inline constexpr int kThumbnailWidth = 300;

// A tile's decoding may set aside a photo's worth of memory (a phone's progressive photo takes 150 MB before its first
// pixel): a screenful of tiles is decoded this many at a time, however many cores the shared pool would use.
inline constexpr int kTilesDecodedAtOnce = 2;

// The encoded picture a tile shows for the file, through the shared cache: the stored thumbnail when
// there is one, else the photo (upright, reduced to the tile's box) or a PDF's first page. None when
// nothing can be shown, and the tile draws its icon.
[[nodiscard]] QCoro::Task<std::optional<QByteArray>> loadThumbnail(AttachmentModel attachment,
                                                                   AttachmentServices services);

// The reduced, upright picture of a file's content; none when it is neither a readable photo nor a PDF with
// a page.
[[nodiscard]] std::optional<QByteArray> thumbnailOfContent(const QByteArray &content, const QString &extension);

// The most thumbnails of files' contents that were being made at one time since the program started.
[[nodiscard]] int mostThumbnailsMadeAtOnce();

} // namespace korvan

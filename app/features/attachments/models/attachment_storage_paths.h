#pragma once

#include "features/attachments/models/attachment_parent_type.h"

#include <QString>

namespace korvan {

// Where a file's object lies in its bucket and how it is served. An object key is only ever built from
// segments that are each checked here, never from a path on disk.
namespace AttachmentPaths {

// The picked file name (extension included) with every character but ASCII letters, digits, "_", blanks,
// "." and "-" removed, then each space turned into "_". May be empty.
[[nodiscard]] QString sanitizeFileName(const QString &fileName);

// "<company>/<parent type>/<parent id>/<milliseconds>_<sanitised name>". Throws AppException when the
// company or parent id is empty, ".", ".." or holds "/" or "\", or the sanitised name is "." or "..".
[[nodiscard]] QString uploadPath(const QString &companyId, AttachmentParentType type, const QString &parentId,
                                 qint64 milliseconds, const QString &fileName);

// The path of a rotated copy beside the old object: the same folder, the new milliseconds and the old file
// part without its leading "<digits>_".
[[nodiscard]] QString rotatedPath(const QString &oldPath, qint64 milliseconds);

// By the extension lower-cased with its dots removed; application/octet-stream for anything unknown.
[[nodiscard]] QString contentTypeFor(const QString &extension);

} // namespace AttachmentPaths
} // namespace korvan

#pragma once

#include "storage/storage_error.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace korvan::gateway::storage {

// Object names become database values only, never file paths; still, names that a file system or a URL would
// read as something else are refused up front, as are names a path could not carry back unchanged.
inline constexpr qsizetype kMaxObjectKeyBytes = 1024;

[[nodiscard]] std::optional<StorageError> validateObjectKey(const QString &key);
[[nodiscard]] std::optional<StorageError> validateBucketName(const QString &bucket);

enum class StorageOperation {
    Upload,         // POST /object/<bucket>/<key>
    Update,         // PUT /object/<bucket>/<key>
    Download,       // GET|HEAD /object/<bucket>/<key>, /object/authenticated/<bucket>/<key>
    DownloadPublic, // GET|HEAD /object/public/<bucket>/<key>
    DownloadSigned, // GET|HEAD /object/sign/<bucket>/<key>?token=
    Info,           // GET /object/info/<bucket>/<key>, /object/info/authenticated/<bucket>/<key>
    InfoPublic,     // GET /object/info/public/<bucket>/<key>
    Delete,         // DELETE /object/<bucket>/<key>
    DeleteMany,     // DELETE /object/<bucket> {"prefixes":[...]}
    Sign,           // POST /object/sign/<bucket>/<key>
    SignMany,       // POST /object/sign/<bucket> {"expiresIn","paths"}
    Move,           // POST /object/move
    Copy,           // POST /object/copy
    List,           // POST /object/list/<bucket>
    SignUpload,     // POST /object/upload/sign/<bucket>/<key>
    UploadSigned,   // PUT /object/upload/sign/<bucket>/<key>?token=
};

struct StorageRoute
{
    StorageOperation operation = StorageOperation::Download;
    QString bucket;
    QString key;

    bool operator==(const StorageRoute &) const = default;
};

// Reads a request below /storage/v1 (path still percent-encoded, without the prefix) into an operation with a
// validated bucket and key.
[[nodiscard]] std::variant<StorageRoute, StorageError> parseStorageRoute(const QByteArray &method,
                                                                         const QByteArray &rawPath);

// Decodes %XX escapes of a path; nothing when the result is not valid UTF-8.
[[nodiscard]] std::optional<QString> decodePathComponent(QByteArrayView encoded);

} // namespace korvan::gateway::storage

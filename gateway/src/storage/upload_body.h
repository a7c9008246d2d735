#pragma once

#include "http/http_message.h"
#include "storage/storage_error.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>
#include <variant>

namespace korvan::gateway::storage {

// The object an upload carries, whichever of the two body forms it came in.
struct UploadBody
{
    QByteArray bytes;
    QByteArray mimeType;
    QByteArray cacheControl;
    std::optional<QJsonObject> userMetadata;

    bool operator==(const UploadBody &) const = default;
};

// (a) multipart/form-data with one file part and the text fields cacheControl (seconds), contentType and
// metadata (JSON); (b) a raw body described by Content-Type, Cache-Control and x-metadata (base64 JSON).
[[nodiscard]] std::variant<UploadBody, StorageError> readUploadBody(const HttpRequest &request);

// "image/*" admits every image type; parameters after ';' and letter case do not matter.
[[nodiscard]] bool mimeTypeAllowed(QByteArrayView mimeType, const QStringList &allowed);

// Whether a stored type may be shown in place by a browser; everything else is served as an attachment.
// SVG is left out on purpose: it can carry scripts.
[[nodiscard]] bool isInlineImageType(QByteArrayView mimeType);

} // namespace korvan::gateway::storage

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace korvan::gateway::storage {

// One part of a multipart/form-data body (RFC 7578).
struct MultipartPart
{
    QString name;
    std::optional<QString> fileName; // present on file parts, even when empty
    QByteArray contentType;          // the part's own Content-Type, empty when it has none
    QByteArray body;

    bool operator==(const MultipartPart &) const = default;
};

struct MultipartError
{
    QString message;
};

// The boundary parameter of a multipart/form-data Content-Type; nothing for any other type.
[[nodiscard]] std::optional<QByteArray> multipartBoundary(QByteArrayView contentType);

[[nodiscard]] std::variant<std::vector<MultipartPart>, MultipartError> parseMultipart(QByteArrayView body,
                                                                                      QByteArrayView boundary);

// Splits `type; a=1; b="x;y"` into its parameters (lower-case names, quotes and backslash escapes removed).
[[nodiscard]] std::vector<std::pair<QByteArray, QByteArray>> headerParameters(QByteArrayView headerValue);

} // namespace korvan::gateway::storage

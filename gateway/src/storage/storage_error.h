#pragma once

#include "common/error_catalogue.h"
#include "http/http_message.h"

#include <QString>

namespace korvan::gateway::storage {

// One failure of the storage API, a row of the gateway's error catalogue. Clients read `statusCode` and `message` from the body: the HTTP status is
// 400 for every 4xx-class error and 500 for the rest, as the hosted service answers for historical reasons.
struct StorageError
{
    int statusCode = 400;
    QString code;
    QString error;
    QString message;

    bool operator==(const StorageError &) const = default;

    [[nodiscard]] HttpResponse toResponse() const;

    // The catalogue's error, in its own words or with the request's filled in.
    [[nodiscard]] static StorageError of(ErrorKind kind);
    [[nodiscard]] static StorageError of(ErrorKind kind, QString message);

    [[nodiscard]] static StorageError objectNotFound();
    [[nodiscard]] static StorageError bucketNotFound();
    [[nodiscard]] static StorageError duplicate();
    [[nodiscard]] static StorageError accessDenied(const QString &message);
    [[nodiscard]] static StorageError invalidKey(const QString &key);
    [[nodiscard]] static StorageError invalidBucketName(const QString &bucket);
    [[nodiscard]] static StorageError invalidRequest(const QString &message);
    [[nodiscard]] static StorageError invalidJwt(const QString &message);
    [[nodiscard]] static StorageError invalidBearer(const QString &message);
    [[nodiscard]] static StorageError invalidSignature();
    [[nodiscard]] static StorageError entityTooLarge();
    [[nodiscard]] static StorageError invalidMimeType(const QString &mimeType);
    [[nodiscard]] static StorageError routeNotFound(const QByteArray &method, const QByteArray &path);
    [[nodiscard]] static StorageError internal(const QString &message);
    // A failure whose detail must not reach the client: the detail goes to the log, the answer is generic.
    [[nodiscard]] static StorageError unexpected(QByteArrayView detail);
};

// Carries a StorageError up through the coroutines of one request; the service turns it into the answer.
struct StorageFailure
{
    StorageError error;
};

} // namespace korvan::gateway::storage

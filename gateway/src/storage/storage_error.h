#pragma once

#include "http/http_message.h"

#include <QString>

namespace korvan::gateway::storage {

// One failure of the storage API. Clients read `statusCode` and `message` from the body: the HTTP status is
// 400 for every 4xx-class error and 500 for the rest, as the hosted service answers for historical reasons.
struct StorageError {
    int statusCode = 400;
    QString code;
    QString error;
    QString message;

    bool operator==(const StorageError &) const = default;

    [[nodiscard]] HttpResponse toResponse() const;

    static StorageError objectNotFound();
    static StorageError bucketNotFound();
    static StorageError duplicate();
    static StorageError accessDenied(const QString &message);
    static StorageError invalidKey(const QString &key);
    static StorageError invalidBucketName(const QString &bucket);
    static StorageError invalidRequest(const QString &message);
    static StorageError invalidJwt(const QString &message);
    static StorageError invalidBearer(const QString &message);
    static StorageError invalidSignature();
    static StorageError entityTooLarge();
    static StorageError invalidMimeType(const QString &mimeType);
    static StorageError routeNotFound(const QByteArray &method, const QByteArray &path);
    static StorageError internal(const QString &message);
};

// Carries a StorageError up through the coroutines of one request; the service turns it into the answer.
struct StorageFailure {
    StorageError error;
};

} // namespace korvan::gateway::storage

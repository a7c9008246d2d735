#pragma once

#include "storage/storage_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace korvan::gateway::storage {

// A signed link's token: an HS256 JWT with the project secret whose `url` claim is "<bucket>/<key>".
[[nodiscard]] QByteArray signObjectToken(const QString &bucket, const QString &key, qint64 expiresInSeconds,
                                         const QByteArray &secret,
                                         const QDateTime &now = QDateTime::currentDateTimeUtc());

// The path a client appends to <base>/storage/v1; like the hosted service it leaves the key unencoded and the
// client encodes the whole URL.
[[nodiscard]] QString signedUrlPath(const QString &bucket, const QString &key, const QByteArray &token);

// Nothing when the token is genuine, unexpired and made for exactly this bucket and key. Expiry is exact:
// unlike session tokens, a link gets no clock-skew grace.
[[nodiscard]] std::optional<StorageError> checkObjectToken(QByteArrayView token, const QString &bucket,
                                                           const QString &key, const QByteArray &secret,
                                                           const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace korvan::gateway::storage

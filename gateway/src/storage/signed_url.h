#pragma once

#include "storage/storage_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <variant>

namespace korvan::gateway::storage {

// What a signed link lets its holder do with one object, without signing in.
enum class LinkPurpose {
    Download, // claims {url, iat, exp}
    Upload,   // claims {url, owner, upsert, iat, exp}
};

inline constexpr qint64 kUploadLinkSeconds = 2 * 60 * 60;

// An HS256 JWT with the project secret whose `url` claim is "<bucket>/<key>". An upload link also names the
// owner to record and whether it may overwrite.
[[nodiscard]] QByteArray signDownloadToken(const QString &bucket, const QString &key, qint64 expiresInSeconds,
                                           const QByteArray &secret,
                                           const QDateTime &now = QDateTime::currentDateTimeUtc());
[[nodiscard]] QByteArray signUploadToken(const QString &bucket, const QString &key, const QString &ownerId, bool upsert,
                                         const QByteArray &secret,
                                         const QDateTime &now = QDateTime::currentDateTimeUtc());

// The path a client appends to <base>/storage/v1 ("sign" or "upload/sign" links); like the hosted service it
// leaves the key unencoded and the client encodes the whole URL.
[[nodiscard]] QString signedUrlPath(LinkPurpose purpose, const QString &bucket, const QString &key,
                                    const QByteArray &token);

// The token's claims when it is genuine, unexpired, made for exactly this bucket and key and for this
// purpose. Expiry is exact: unlike session tokens, a link gets no clock-skew grace.
[[nodiscard]] std::variant<QJsonObject, StorageError>
verifyObjectToken(QByteArrayView token, LinkPurpose purpose, const QString &bucket, const QString &key,
                  const QByteArray &secret, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace korvan::gateway::storage

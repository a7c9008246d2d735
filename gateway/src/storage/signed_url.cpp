#include "storage/signed_url.h"

#include "common/jwt.h"

#include <QJsonObject>

namespace korvan::gateway::storage {

QByteArray signObjectToken(const QString &bucket, const QString &key, qint64 expiresInSeconds, const QByteArray &secret,
                           const QDateTime &now)
{
    const qint64 issuedAt = now.toSecsSinceEpoch();
    const QJsonObject claims{{"url", bucket + u'/' + key}, {"iat", double(issuedAt)},
                             {"exp", double(issuedAt + expiresInSeconds)}};
    return signJwt(claims, secret);
}

QString signedUrlPath(const QString &bucket, const QString &key, const QByteArray &token)
{
    return QStringLiteral("/object/sign/") + bucket + u'/' + key + QStringLiteral("?token=") + QString::fromLatin1(token);
}

std::optional<StorageError> checkObjectToken(QByteArrayView token, const QString &bucket, const QString &key,
                                             const QByteArray &secret, const QDateTime &now)
{
    if (token.isEmpty())
        return StorageError::invalidRequest(QStringLiteral("querystring must have required property 'token'"));
    const auto verified = verifyJwt(token, secret, now);
    if (const auto *error = std::get_if<JwtError>(&verified)) {
        if (error->failure == JwtFailure::Expired)
            return StorageError::invalidJwt(QStringLiteral("jwt expired"));
        return StorageError::invalidJwt(error->failure == JwtFailure::BadSignature ? QStringLiteral("invalid signature")
                                                                                 : QStringLiteral("jwt malformed"));
    }
    const QJsonObject &claims = std::get<QJsonObject>(verified);
    const QJsonValue expiry = claims.value(QStringLiteral("exp"));
    if (!expiry.isDouble() || now.toSecsSinceEpoch() >= qint64(expiry.toDouble()))
        return StorageError::invalidJwt(QStringLiteral("jwt expired"));
    const QJsonValue url = claims.value(QStringLiteral("url"));
    if (!url.isString() || url.toString() != bucket + u'/' + key)
        return StorageError::invalidSignature();
    return std::nullopt;
}

} // namespace korvan::gateway::storage

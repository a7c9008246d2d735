/*
 * Signs and checks the tokens that let a link download or upload one object for a limited time.
 * Both signing functions go through signToken, which binds the token to the bucket, key and
 * expiry. verifyObjectToken checks the signature first, then the expiry, then that the link fits
 * the object and the purpose, and hands back the claims.
 */
#include "storage/signed_url.h"

#include "common/jwt.h"

namespace korvan::gateway::storage {

namespace {

// Times are whole seconds since the epoch: signed at 1000 for 60 seconds, the token carries `iat`
// 1000 and `exp` 1060. The three claims set here replace any of the same name passed in.
QByteArray signToken(QJsonObject claims, const QString &bucket, const QString &key, qint64 expiresInSeconds,
                     const QByteArray &secret, const QDateTime &now)
{
    const qint64 issuedAt = now.toSecsSinceEpoch();
    claims.insert(QStringLiteral("url"), bucket + u'/' + key);
    claims.insert(QStringLiteral("iat"), double(issuedAt));
    claims.insert(QStringLiteral("exp"), double(issuedAt + expiresInSeconds));
    return signJwt(claims, secret);
}

} // namespace

QByteArray signDownloadToken(const QString &bucket, const QString &key, qint64 expiresInSeconds,
                             const QByteArray &secret, const QDateTime &now)
{
    return signToken({}, bucket, key, expiresInSeconds, secret, now);
}

// `upsert` is written even when false, because its presence as a boolean is what marks an upload
// link for verifyObjectToken; download tokens carry no such claim.
QByteArray signUploadToken(const QString &bucket, const QString &key, const QString &ownerId, bool upsert,
                           const QByteArray &secret, const QDateTime &now)
{
    return signToken({{"owner", ownerId}, {"upsert", upsert}}, bucket, key, kUploadLinkSeconds, secret, now);
}

QString signedUrlPath(LinkPurpose purpose, const QString &bucket, const QString &key, const QByteArray &token)
{
    const QString area =
        purpose == LinkPurpose::Upload ? QStringLiteral("/object/upload/sign/") : QStringLiteral("/object/sign/");
    return area + bucket + u'/' + key + QStringLiteral("?token=") + QString::fromLatin1(token);
}

std::variant<QJsonObject, StorageError> verifyObjectToken(QByteArrayView token, LinkPurpose purpose,
                                                          const QString &bucket, const QString &key,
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
    // A token without a numeric `exp` is refused as expired rather than accepted for ever. The
    // expiry second itself is already too late: with `exp` 1060, 1059 passes and 1060 does not.
    if (!expiry.isDouble() || now.toSecsSinceEpoch() >= qint64(expiry.toDouble()))
        return StorageError::invalidJwt(QStringLiteral("jwt expired"));
    // A download link must not upload and an upload link must not read: only upload links say whether
    // they may overwrite.
    const bool uploadLink = claims.value(QStringLiteral("upsert")).isBool();
    const QJsonValue url = claims.value(QStringLiteral("url"));
    // The whole `bucket/key` text must match, so a link for `photos/a.jpg` does not open
    // `photos/b.jpg`. The last comparison refuses a link of either kind used for the other
    // purpose.
    if (!url.isString() || url.toString() != bucket + u'/' + key || uploadLink != (purpose == LinkPurpose::Upload))
        return StorageError::invalidSignature();
    return claims;
}

} // namespace korvan::gateway::storage

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <variant>

namespace korvan::gateway {

// HS256 JSON Web Tokens with the project secret, the way the hosted platform signs its keys and sessions.
[[nodiscard]] QByteArray signJwt(const QJsonObject &claims, const QByteArray &secret);

enum class JwtFailure { Malformed, BadSignature, Expired, MissingExpiry, UnsupportedAlgorithm };

struct JwtError
{
    JwtFailure failure;
    QString message;
};

// Verifies signature and expiry (with the usual 30 s of clock skew) and returns the claims. A token without a
// numeric `exp` is refused: once leaked it would work for ever.
[[nodiscard]] std::variant<QJsonObject, JwtError> verifyJwt(QByteArrayView token, const QByteArray &secret,
                                                            const QDateTime &now = QDateTime::currentDateTimeUtc());

// Whether claims whose token was verified earlier have run out since, with the same clock skew as verifyJwt.
[[nodiscard]] bool jwtExpired(const QJsonObject &claims, const QDateTime &now = QDateTime::currentDateTimeUtc());

// Comparison whose time does not depend on where the inputs differ.
[[nodiscard]] bool constantTimeEquals(QByteArrayView a, QByteArrayView b);

} // namespace korvan::gateway

/*
 * Signs and verifies tokens of the form header.claims.signature, using HMAC-SHA256 over the first
 * two parts as encoded text. signJwt and verifyJwt share one signature helper, so both sides agree
 * on the bytes covered. Verification goes from form to algorithm, signature and expiry, stops at
 * the first failure with its own JwtError, and hands out the claims after the last check.
 */
#include "common/jwt.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>

#include <algorithm>

namespace korvan::gateway {

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
constexpr qint64 kClockSkewSeconds = 30;

QByteArray encodePart(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
}

// Returns base64url text, not raw bytes: 32 bytes make 43 characters. verifyJwt compares that text
// with the token's third part without decoding it.
QByteArray signature(QByteArrayView signingInput, const QByteArray &secret)
{
    return QMessageAuthenticationCode::hash(signingInput.toByteArray(), secret, QCryptographicHash::Sha256)
        .toBase64(kBase64Url);
}

// The URL-safe alphabet without padding, the only form a JWT's parts are written in: a second spelling of the
// same token (padded, or with + and /) would be one more thing every reader of tokens must agree on.
bool isBase64Url(QByteArrayView part)
{
    // An empty part passes this test. decodePart still refuses it because empty text is not JSON,
    // and an empty signature fails on length.
    return std::all_of(part.begin(), part.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::optional<QJsonObject> decodePart(QByteArrayView part)
{
    if (!isBase64Url(part))
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(part.toByteArray(), kBase64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

bool constantTimeEquals(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all positions instead of returning at the first mismatch. The
    // length check above does return early, so timing can reveal a difference in length.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray signJwt(const QJsonObject &claims, const QByteArray &secret)
{
    const QByteArray input = encodePart(QJsonObject{{"alg", "HS256"}, {"typ", "JWT"}}) + '.' + encodePart(claims);
    return input + '.' + signature(input, secret);
}

std::variant<QJsonObject, JwtError> verifyJwt(QByteArrayView token, const QByteArray &secret, const QDateTime &now)
{
    const QList<QByteArrayView> parts = [&] {
        QList<QByteArrayView> out;
        qsizetype start = 0;
        // Runs one step past the end so that the last part is added too: "a.b.c" yields parts
        // starting at 0, 2 and 4, and an empty token yields one empty part. The parts are views
        // into token.
        for (qsizetype i = 0; i <= token.size(); ++i) {
            if (i == token.size() || token[i] == '.') {
                out.append(token.sliced(start, i - start));
                start = i + 1;
            }
        }
        return out;
    }();
    if (parts.size() != 3)
        return JwtError{JwtFailure::Malformed, QStringLiteral("Expected 3 parts in JWT; got %1").arg(parts.size())};
    const auto header = decodePart(parts[0]);
    const auto claims = decodePart(parts[1]);
    if (!header || !claims || !isBase64Url(parts[2]))
        return JwtError{JwtFailure::Malformed, QStringLiteral("JWT cannot be decoded")};
    // The signature is computed with HS256 whatever the header says, so a header naming another
    // algorithm is refused, not followed.
    if (header->value("alg").toString() != u"HS256")
        return JwtError{JwtFailure::UnsupportedAlgorithm, QStringLiteral("Wrong or unsupported encoding algorithm")};
    // Cut from the received text, since encoding the parsed JSON again could change spacing or key
    // order and so the signature.
    const QByteArray input = token.first(parts[0].size() + 1 + parts[1].size()).toByteArray();
    if (!constantTimeEquals(signature(input, secret), parts[2]))
        return JwtError{JwtFailure::BadSignature, QStringLiteral("JWSError JWSInvalidSignature")};
    const QJsonValue exp = claims->value("exp");
    if (!exp.isDouble())
        return JwtError{JwtFailure::MissingExpiry, QStringLiteral("token is missing required claim: exp")};
    if (jwtExpired(*claims, now))
        return JwtError{JwtFailure::Expired, QStringLiteral("JWT expired")};
    return *claims;
}

bool jwtExpired(const QJsonObject &claims, const QDateTime &now)
{
    // An exp of 1000 is still accepted at 1030 and expired at 1031. Claims without a numeric exp
    // count as 0, long expired.
    return now.toSecsSinceEpoch() > qint64(claims.value("exp").toDouble()) + kClockSkewSeconds;
}

} // namespace korvan::gateway

/*
 * Turns a request's API key and bearer token into a caller with a role and claims, or into an
 * error naming the failure. resolveCaller() checks the key if asked, picks the token and passes it
 * either straight to callerFromToken() or through the thread's cache, which calls the same
 * function on a miss.
 */
#include "common/caller.h"

#include "common/jwt.h"

#include <QJsonDocument>

namespace korvan::gateway {

namespace {

const QList<QByteArray> &allowedRoles()
{
    static const QList<QByteArray> roles{"anon", "authenticated", "service_role"};
    return roles;
}

bool isProjectKey(QByteArrayView key, const GatewayConfig &config)
{
    // Compared in constant time, so that the time taken does not tell how much of a guessed key
    // matches.
    return constantTimeEquals(key, config.anonKey) || constantTimeEquals(key, config.serviceKey);
}

} // namespace

namespace {

// Enough for every client a serving thread meets in a while; past it the thread starts afresh.
constexpr qsizetype kMaxVerifiedTokens = 1024;

} // namespace

DbIdentity Caller::identity() const
{
    return {role, claimsJson.isEmpty() ? QJsonDocument(claims).toJson(QJsonDocument::Compact) : claimsJson};
}

std::variant<Caller, CallerError> VerifiedTokens::caller(QByteArrayView token, const GatewayConfig &config,
                                                         const QDateTime &now)
{
    // The token's bytes alone are the key, so one cache must serve one configuration: a hit does
    // not look at the secret again.
    const auto known = m_known.constFind(token.toByteArray());
    if (known != m_known.constEnd()) {
        if (!jwtExpired(known->claims, now))
            return *known;
        // An expired token is dropped and verified afresh below, so the caller gets the usual
        // expiry error from verifyJwt().
        m_known.erase(known);
    }
    auto verified = callerFromToken(token, config, now);
    if (const auto *caller = std::get_if<Caller>(&verified)) {
        if (m_known.size() >= kMaxVerifiedTokens)
            m_known.clear();
        m_known.insert(caller->token, *caller);
    }
    return verified;
}

QString Caller::userId() const
{
    return claims.value(QStringLiteral("sub")).toString();
}

QByteArray bearerToken(const HttpRequest &request)
{
    const QByteArray authorization = request.header("authorization").trimmed();
    // "bearer " is 7 bytes: "Bearer abc" gives "abc", while a lone "Bearer", or another scheme,
    // gives an empty token.
    if (authorization.size() > 7 && authorization.first(7).compare("bearer ", Qt::CaseInsensitive) == 0)
        return authorization.mid(7).trimmed();
    return {};
}

std::variant<Caller, CallerError> callerFromToken(QByteArrayView token, const GatewayConfig &config,
                                                  const QDateTime &now)
{
    if (token.isEmpty())
        return CallerError{CallerFailure::MissingToken, QStringLiteral("Missing authorization header")};
    auto verified = verifyJwt(token, config.jwtSecret, now);
    if (const auto *error = std::get_if<JwtError>(&verified)) {
        const auto failure = error->failure == JwtFailure::Expired         ? CallerFailure::ExpiredToken
                             : error->failure == JwtFailure::MissingExpiry ? CallerFailure::MissingExpiry
                                                                           : CallerFailure::InvalidToken;
        return CallerError{failure, error->message};
    }
    QJsonObject claims = std::get<QJsonObject>(verified);
    QByteArray role = claims.value(QStringLiteral("role")).toString().toUtf8();
    // A signed token without a role, or whose role is not a string, counts as anonymous.
    if (role.isEmpty())
        role = "anon";
    if (!allowedRoles().contains(role))
        return CallerError{CallerFailure::InvalidToken,
                           QStringLiteral("role \"%1\" is not allowed").arg(QString::fromUtf8(role))};
    QByteArray claimsJson = QJsonDocument(claims).toJson(QJsonDocument::Compact);
    return Caller{role, std::move(claims), token.toByteArray(), std::move(claimsJson)};
}

std::variant<Caller, CallerError> resolveCaller(const HttpRequest &request, const GatewayConfig &config,
                                                bool requireApiKey, VerifiedTokens *recent)
{
    QByteArray apiKey = request.header("apikey");
    // The header wins; the query is read only when the header is missing or empty.
    if (apiKey.isEmpty())
        apiKey = request.queryValue(u"apikey").toUtf8();
    if (requireApiKey) {
        if (apiKey.isEmpty())
            return CallerError{CallerFailure::MissingApiKey, QStringLiteral("No API key found in request")};
        if (!isProjectKey(apiKey, config))
            return CallerError{CallerFailure::InvalidApiKey, QStringLiteral("Invalid API key")};
    }
    QByteArray token = bearerToken(request);
    // The key standing in for a token is verified as a JWT like any other, so the role comes from
    // its own claims. With neither present, the answer is MissingToken.
    if (token.isEmpty())
        token = apiKey;
    return recent ? recent->caller(token, config) : callerFromToken(token, config);
}

} // namespace korvan::gateway

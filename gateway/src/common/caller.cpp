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
    return constantTimeEquals(key, config.anonKey) || constantTimeEquals(key, config.serviceKey);
}

} // namespace

DbIdentity Caller::identity() const
{
    return {role, QJsonDocument(claims).toJson(QJsonDocument::Compact)};
}

QString Caller::userId() const
{
    return claims.value(QStringLiteral("sub")).toString();
}

QByteArray bearerToken(const HttpRequest &request)
{
    const QByteArray authorization = request.header("authorization").trimmed();
    if (authorization.size() > 7 && authorization.first(7).compare("bearer ", Qt::CaseInsensitive) == 0)
        return authorization.mid(7).trimmed();
    return {};
}

std::variant<Caller, CallerError> callerFromToken(QByteArrayView token, const GatewayConfig &config)
{
    if (token.isEmpty())
        return CallerError{CallerFailure::MissingToken, QStringLiteral("Missing authorization header")};
    auto verified = verifyJwt(token, config.jwtSecret);
    if (const auto *error = std::get_if<JwtError>(&verified)) {
        const auto failure = error->failure == JwtFailure::Expired         ? CallerFailure::ExpiredToken
                             : error->failure == JwtFailure::MissingExpiry ? CallerFailure::MissingExpiry
                                                                           : CallerFailure::InvalidToken;
        return CallerError{failure, error->message};
    }
    QJsonObject claims = std::get<QJsonObject>(verified);
    QByteArray role = claims.value(QStringLiteral("role")).toString().toUtf8();
    if (role.isEmpty())
        role = "anon";
    if (!allowedRoles().contains(role))
        return CallerError{CallerFailure::InvalidToken, QStringLiteral("role \"%1\" is not allowed").arg(QString::fromUtf8(role))};
    return Caller{role, claims, token.toByteArray()};
}

std::variant<Caller, CallerError> resolveCaller(const HttpRequest &request, const GatewayConfig &config, bool requireApiKey)
{
    QByteArray apiKey = request.header("apikey");
    if (apiKey.isEmpty())
        apiKey = request.queryValue(u"apikey").toUtf8();
    if (requireApiKey) {
        if (apiKey.isEmpty())
            return CallerError{CallerFailure::MissingApiKey, QStringLiteral("No API key found in request")};
        if (!isProjectKey(apiKey, config))
            return CallerError{CallerFailure::InvalidApiKey, QStringLiteral("Invalid API key")};
    }
    QByteArray token = bearerToken(request);
    if (token.isEmpty())
        token = apiKey;
    return callerFromToken(token, config);
}

} // namespace korvan::gateway

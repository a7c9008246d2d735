/*
 * Decides whether a token may act on a realtime channel, giving either an identity or the text of
 * the refusal. One synchronous check does the core work, requiring a role and a numeric expiry
 * beyond what the general caller check asks. The other two build on it: one then asks whether the
 * session is still open, the other first finds the key in a connection's query or header.
 */
#include "realtime/channel_token.h"

namespace korvan::gateway::realtime {

std::variant<ChannelIdentity, QString> verifyChannelToken(QByteArrayView token, const GatewayConfig &config)
{
    auto verified = callerFromToken(token, config);
    if (const auto *error = std::get_if<CallerError>(&verified)) {
        if (error->failure == CallerFailure::ExpiredToken)
            return QStringLiteral("Token has expired");
        if (error->failure == CallerFailure::MissingExpiry)
            return QStringLiteral("Fields `role` and `exp` are required in JWT");
        return QStringLiteral("Invalid JWT: %1").arg(error->message);
    }
    Caller caller = std::get<Caller>(std::move(verified));
    const QJsonValue exp = caller.claims.value(QStringLiteral("exp"));
    if (!caller.claims.value(QStringLiteral("role")).isString() || !exp.isDouble())
        return QStringLiteral("Fields `role` and `exp` are required in JWT");
    // Made before the caller is moved from in the next line, where the members are initialised in
    // order.
    DbIdentity database = caller.identity();
    return ChannelIdentity{std::move(caller), qint64(exp.toDouble()), std::move(database)};
}

// The token is held by value because the coroutine may be suspended while its caller's copy goes
// away; the context is a reference and must outlive the task.
QCoro::Task<std::variant<ChannelIdentity, QString>> verifyOpenChannelToken(QByteArray token, GatewayContext &context)
{
    auto verified = verifyChannelToken(token, context.config);
    const auto *identity = std::get_if<ChannelIdentity>(&verified);
    // A token that already failed skips the session check and keeps its own reason.
    if (identity && !co_await sessionStillOpen(context, identity->caller))
        co_return SessionCheck::endedMessage();
    co_return verified;
}

std::variant<ChannelIdentity, QString> verifySocketKey(const QByteArray &query, const QByteArray &headerKey,
                                                       const GatewayConfig &config)
{
    // A request made up from just the query and the header lets the key be found by the same rules
    // as for HTTP calls.
    HttpRequest request;
    request.rawQuery = query;
    if (!headerKey.isEmpty())
        request.headers.append({"apikey", headerKey});
    auto resolved = resolveCaller(request, config, true);
    if (const auto *error = std::get_if<CallerError>(&resolved))
        return error->message;
    return verifyChannelToken(std::get<Caller>(resolved).token, config);
}

} // namespace korvan::gateway::realtime

#pragma once

#include "common/caller.h"
#include "common/gateway_config.h"
#include "gateway_context.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <variant>

namespace korvan::gateway::realtime {

// A realtime identity is a verified JWT that names its role and its expiry; the anon and service keys qualify.
struct ChannelIdentity
{
    Caller caller;
    qint64 expiresAt = 0; // seconds since the epoch
    // The caller's identity in the database, written once: every change is checked against every channel's.
    DbIdentity database;
};

// The reason is sent to the client as is.
[[nodiscard]] std::variant<ChannelIdentity, QString> verifyChannelToken(QByteArrayView token,
                                                                        const GatewayConfig &config);

// The same, and the session the token names must not have ended.
QCoro::Task<std::variant<ChannelIdentity, QString>> verifyOpenChannelToken(QByteArray token, GatewayContext &context);

// The key of a websocket connection: the `apikey` query parameter or the x-api-key header, which must be one of
// the project's keys.
[[nodiscard]] std::variant<ChannelIdentity, QString>
verifySocketKey(const QByteArray &query, const QByteArray &headerKey, const GatewayConfig &config);

} // namespace korvan::gateway::realtime

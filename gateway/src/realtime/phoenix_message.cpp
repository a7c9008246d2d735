/*
 * Builds the messages the server sends: replies, which take topic and refs from the request, and
 * pushes, whose refs stay null.
 */
#include "realtime/phoenix_message.h"

namespace korvan::gateway::realtime {

PhoenixMessage phoenixReply(const PhoenixMessage &request, bool ok, const QJsonObject &response)
{
    // Both refs are copied unchanged, with their JSON type, so the client can match the reply to
    // its request.
    return {request.topic, QStringLiteral("phx_reply"),
            QJsonObject{{QStringLiteral("status"), ok ? QStringLiteral("ok") : QStringLiteral("error")},
                        {QStringLiteral("response"), response}},
            request.ref, request.joinRef};
}

PhoenixMessage phoenixErrorReply(const PhoenixMessage &request, const QString &reason)
{
    return phoenixReply(request, false, QJsonObject{{QStringLiteral("reason"), reason}});
}

PhoenixMessage phoenixPush(const QString &topic, const QString &event, const QJsonObject &payload)
{
    return {topic, event, payload};
}

PhoenixMessage phoenixPushOfText(const QString &topic, const QString &event, QByteArray payloadText)
{
    // The payload object stays empty; the codecs write payloadText in its place.
    PhoenixMessage message{topic, event, {}};
    message.payloadText = std::move(payloadText);
    return message;
}

} // namespace korvan::gateway::realtime

#include "realtime/phoenix_message.h"

#include <QJsonDocument>

namespace korvan::gateway::realtime {

std::optional<PhoenixMessage> parsePhoenixMessage(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue topic = object.value(QStringLiteral("topic"));
    const QJsonValue event = object.value(QStringLiteral("event"));
    if (!topic.isString() || !event.isString())
        return std::nullopt;
    PhoenixMessage message;
    message.topic = topic.toString();
    message.event = event.toString();
    message.payload = object.value(QStringLiteral("payload")).toObject();
    message.ref = object.value(QStringLiteral("ref"));
    message.joinRef = object.value(QStringLiteral("join_ref"));
    if (message.ref.isUndefined())
        message.ref = QJsonValue::Null;
    if (message.joinRef.isUndefined())
        message.joinRef = QJsonValue::Null;
    return message;
}

QByteArray serializePhoenixMessage(const PhoenixMessage &message)
{
    const QJsonObject object{{QStringLiteral("topic"), message.topic},
                             {QStringLiteral("event"), message.event},
                             {QStringLiteral("payload"), message.payload},
                             {QStringLiteral("ref"), message.ref}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

PhoenixMessage phoenixReply(const PhoenixMessage &request, bool ok, const QJsonObject &response)
{
    return {request.topic,
            QStringLiteral("phx_reply"),
            QJsonObject{{QStringLiteral("status"), ok ? QStringLiteral("ok") : QStringLiteral("error")},
                        {QStringLiteral("response"), response}},
            request.ref};
}

PhoenixMessage phoenixErrorReply(const PhoenixMessage &request, const QString &reason)
{
    return phoenixReply(request, false, QJsonObject{{QStringLiteral("reason"), reason}});
}

PhoenixMessage phoenixPush(const QString &topic, const QString &event, const QJsonObject &payload)
{
    return {topic, event, payload};
}

} // namespace korvan::gateway::realtime

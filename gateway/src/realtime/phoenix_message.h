#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace korvan::gateway::realtime {

// One frame of the Phoenix channels protocol, serializer 1.0.0: a JSON object with topic, event, payload,
// ref and join_ref. Refs are kept as JSON values because clients send strings and the server answers null
// on pushes.
struct PhoenixMessage {
    QString topic;
    QString event;
    QJsonObject payload;
    QJsonValue ref = QJsonValue::Null;
    QJsonValue joinRef = QJsonValue::Null;

    bool operator==(const PhoenixMessage &) const = default;
};

// Nothing when the text is not a JSON object with a string topic and event.
[[nodiscard]] std::optional<PhoenixMessage> parsePhoenixMessage(const QByteArray &text);

// Server frames carry topic, event, payload and ref only.
[[nodiscard]] QByteArray serializePhoenixMessage(const PhoenixMessage &message);

[[nodiscard]] PhoenixMessage phoenixReply(const PhoenixMessage &request, bool ok, const QJsonObject &response = {});
[[nodiscard]] PhoenixMessage phoenixErrorReply(const PhoenixMessage &request, const QString &reason);
[[nodiscard]] PhoenixMessage phoenixPush(const QString &topic, const QString &event, const QJsonObject &payload);

} // namespace korvan::gateway::realtime

#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace korvan::gateway::realtime {

// One message of the Phoenix channels protocol, whatever the wire version: topic, event, payload, ref and
// join_ref. Refs are kept as JSON values because clients send strings and the server answers null on pushes.
struct PhoenixMessage
{
    QString topic;
    QString event;
    QJsonObject payload;
    QJsonValue ref = QJsonValue::Null;
    QJsonValue joinRef = QJsonValue::Null;
    // A user broadcast whose payload came as raw bytes (protocol 2.0.0 only); `payload` then holds the
    // broadcast's type and event without an inner payload.
    std::optional<QByteArray> rawPayload;
    // The payload already written as compact JSON, in place of `payload`: a push that goes to many channels alike
    // is written once for all of them instead of once per channel.
    std::optional<QByteArray> payloadText;

    bool operator==(const PhoenixMessage &) const = default;
};

[[nodiscard]] PhoenixMessage phoenixReply(const PhoenixMessage &request, bool ok, const QJsonObject &response = {});
[[nodiscard]] PhoenixMessage phoenixErrorReply(const PhoenixMessage &request, const QString &reason);
[[nodiscard]] PhoenixMessage phoenixPush(const QString &topic, const QString &event, const QJsonObject &payload);
[[nodiscard]] PhoenixMessage phoenixPushOfText(const QString &topic, const QString &event, QByteArray payloadText);

} // namespace korvan::gateway::realtime

/*
 * Reads and writes messages as JSON text objects. Decoding insists on a string topic and event and
 * is lenient about the rest; encoding has one path for a payload object and one that splices in
 * payload text written beforehand. No state is kept between calls.
 */
#include "realtime/phoenix_codec_v1.h"

#include <QJsonDocument>

namespace korvan::gateway::realtime {

namespace {

QJsonValue refValue(const QJsonValue &value)
{
    // An absent key reads as Undefined, and a QJsonObject drops a member set to Undefined, so
    // without this a reply to such a request would lose its ref.
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

} // namespace

std::optional<PhoenixMessage> PhoenixCodecV1::decode(const WireFrame &frame) const
{
    if (frame.binary)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(frame.data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue topic = object.value(QStringLiteral("topic"));
    const QJsonValue event = object.value(QStringLiteral("event"));
    if (!topic.isString() || !event.isString())
        return std::nullopt;
    // A payload that is missing or not an object becomes an empty object instead of failing the
    // frame.
    return PhoenixMessage{topic.toString(), event.toString(), object.value(QStringLiteral("payload")).toObject(),
                          refValue(object.value(QStringLiteral("ref"))),
                          refValue(object.value(QStringLiteral("join_ref")))};
}

std::optional<WireFrame> PhoenixCodecV1::encode(const PhoenixMessage &message) const
{
    if (message.rawPayload)
        return std::nullopt;
    if (message.payloadText) {
        // The other members written as usual, the payload's text put in front of them.
        const QJsonObject rest{{QStringLiteral("topic"), message.topic},
                               {QStringLiteral("event"), message.event},
                               {QStringLiteral("ref"), message.ref}};
        const QByteArray written = QJsonDocument(rest).toJson(QJsonDocument::Compact);
        // Dropping the opening brace of {"event":"e",...} lets it follow the payload:
        // {"payload":{},"event":"e",...}. The rest has three members, so the comma is valid.
        return WireFrame{"{\"payload\":" + *message.payloadText + ',' + written.sliced(1)};
    }
    const QJsonObject object{{QStringLiteral("topic"), message.topic},
                             {QStringLiteral("event"), message.event},
                             {QStringLiteral("payload"), message.payload},
                             {QStringLiteral("ref"), message.ref}};
    return WireFrame{QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

} // namespace korvan::gateway::realtime

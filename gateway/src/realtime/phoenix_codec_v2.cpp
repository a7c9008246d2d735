/*
 * Translates between messages and two wire shapes, JSON arrays as text and length-prefixed binary
 * frames for user broadcasts. Decoding chooses by the frame's binary flag. Encoding tries the
 * binary form first and falls back to the array, so a broadcast with a JSON payload that does not
 * fit the binary header still goes out as text. Binary user events are held in the payload object
 * under "type", "event" and "payload", which is where the encoder looks for them again.
 */
#include "realtime/phoenix_codec_v2.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvan::gateway::realtime {

namespace {

constexpr quint8 kUserBroadcastPush = 3;
constexpr quint8 kUserBroadcast = 4;
constexpr quint8 kRawEncoding = 0;
constexpr quint8 kJsonEncoding = 1;
constexpr qsizetype kMaxFieldBytes = 255;

const QString kBroadcast = QStringLiteral("broadcast");

// Any JSON value, scalars included, which QJsonDocument only holds inside an array.
std::optional<QJsonValue> parseJsonValue(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']', &error);
    // Exactly one element is required: empty text parses as [] and "1,2" as two values, and both
    // are refused.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

QByteArray jsonText(const QJsonValue &value)
{
    // Wraps the value in an array and cuts off the brackets, so 5 is written as [5] and returned
    // as 5.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QJsonValue refFromBytes(const QByteArray &bytes)
{
    // A zero length is the binary header's way to say there is no ref, so it becomes null and not
    // an empty string.
    return bytes.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromUtf8(bytes));
}

// Reads the length-prefixed fields of a binary frame one after another.
class FieldReader final
{
public:
    // The reader keeps a reference to the data, which must outlive it.
    FieldReader(const QByteArray &data, qsizetype headerSize) : m_data(data), m_offset(headerSize) {}

    [[nodiscard]] std::optional<QByteArray> next(quint8 size)
    {
        // A field running past the end yields nothing and leaves the offset where it was, so a
        // later, shorter field could still be read from the wrong place; the caller has to check
        // all of them.
        if (m_offset + size > m_data.size())
            return std::nullopt;
        QByteArray field = m_data.mid(m_offset, size);
        m_offset += size;
        return field;
    }
    [[nodiscard]] QByteArray rest() const { return m_data.mid(m_offset); }

private:
    const QByteArray &m_data;
    qsizetype m_offset;
};

std::optional<PhoenixMessage> decodeUserBroadcastPush(const QByteArray &data)
{
    constexpr qsizetype kHeaderSize = 7;
    // The size is checked first because the header bytes up to index 6 are read without further
    // checks.
    if (data.size() < kHeaderSize || quint8(data[0]) != kUserBroadcastPush)
        return std::nullopt;
    const quint8 encoding = quint8(data[6]);
    if (encoding != kRawEncoding && encoding != kJsonEncoding)
        return std::nullopt;
    FieldReader reader(data, kHeaderSize);
    // These calls must stay in wire order, since each read starts where the previous one ended.
    const auto joinRef = reader.next(quint8(data[1]));
    const auto ref = reader.next(quint8(data[2]));
    const auto topic = reader.next(quint8(data[3]));
    const auto userEvent = reader.next(quint8(data[4]));
    // The metadata asks for the message to be stored, which this gateway does not do; it is read past.
    const auto metadata = reader.next(quint8(data[5]));
    if (!joinRef || !ref || !topic || !userEvent || !metadata)
        return std::nullopt;
    PhoenixMessage message{
        QString::fromUtf8(*topic), kBroadcast,
        QJsonObject{{QStringLiteral("type"), kBroadcast}, {QStringLiteral("event"), QString::fromUtf8(*userEvent)}},
        refFromBytes(*ref), refFromBytes(*joinRef)};
    if (encoding == kRawEncoding) {
        // Set even when no bytes are left, since the presence of rawPayload is what marks the
        // message as raw.
        message.rawPayload = reader.rest();
        return message;
    }
    const std::optional<QJsonValue> payload = parseJsonValue(reader.rest());
    if (!payload)
        return std::nullopt;
    message.payload.insert(QStringLiteral("payload"), *payload);
    return message;
}

std::optional<PhoenixMessage> decodeArray(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray fields = document.array();
    if (fields.size() != 5 || !fields[2].isString() || !fields[3].isString())
        return std::nullopt;
    // The wire puts join_ref first, while PhoenixMessage takes ref before joinRef, hence fields[1]
    // then fields[0]. A payload that is not an object becomes an empty one.
    return PhoenixMessage{fields[2].toString(), fields[3].toString(), fields[4].toObject(), fields[1], fields[0]};
}

// A server push of a user broadcast goes out as a kind 4 frame when its fields fit the one-byte lengths.
std::optional<WireFrame> encodeUserBroadcast(const PhoenixMessage &message)
{
    const QJsonValue userEvent = message.payload.value(QStringLiteral("event"));
    // The kind 4 header has no room for refs, so a message carrying either one is left to the
    // array form.
    if (message.event != kBroadcast || !message.ref.isNull() || !message.joinRef.isNull() || !userEvent.isString())
        return std::nullopt;
    const QByteArray topic = message.topic.toUtf8();
    const QByteArray event = userEvent.toString().toUtf8();
    const QJsonObject meta = message.payload.value(QStringLiteral("meta")).toObject();
    const QByteArray metadata = meta.isEmpty() ? QByteArray() : QJsonDocument(meta).toJson(QJsonDocument::Compact);
    // The limit counts UTF-8 bytes, not characters: 128 two-byte letters make 256 bytes and no
    // longer fit.
    if (topic.size() > kMaxFieldBytes || event.size() > kMaxFieldBytes || metadata.size() > kMaxFieldBytes)
        return std::nullopt;
    QByteArray frame;
    frame.append(char(kUserBroadcast));
    // Topic "room", event "hi", no metadata and a JSON payload give the header 4, 4, 2, 0, 1.
    frame.append(char(topic.size()));
    frame.append(char(event.size()));
    frame.append(char(metadata.size()));
    if (message.rawPayload) {
        frame.append(char(kRawEncoding));
        frame += topic + event + metadata + *message.rawPayload;
    } else {
        const QJsonValue payload = message.payload.value(QStringLiteral("payload"));
        frame.append(char(kJsonEncoding));
        frame += topic + event + metadata + jsonText(payload.isUndefined() ? QJsonValue(QJsonObject()) : payload);
    }
    return WireFrame{frame, true};
}

} // namespace

std::optional<PhoenixMessage> PhoenixCodecV2::decode(const WireFrame &frame) const
{
    return frame.binary ? decodeUserBroadcastPush(frame.data) : decodeArray(frame.data);
}

std::optional<WireFrame> PhoenixCodecV2::encode(const PhoenixMessage &message) const
{
    if (std::optional<WireFrame> binary = encodeUserBroadcast(message))
        return binary;
    // Raw bytes that did not fit the binary form cannot be put in a JSON array, so the message is
    // not encoded.
    if (message.rawPayload)
        return std::nullopt;
    if (message.payloadText) {
        // The first four fields written as usual, the payload's text after them.
        const QJsonArray head{message.joinRef, message.ref, message.topic, message.event};
        const QByteArray written = QJsonDocument(head).toJson(QJsonDocument::Compact);
        // The closing bracket is cut to append the fifth field: [null,null,"t","e"] with payload
        // {} becomes [null,null,"t","e",{}].
        return WireFrame{written.chopped(1) + ',' + *message.payloadText + ']'};
    }
    const QJsonArray fields{message.joinRef, message.ref, message.topic, message.event, message.payload};
    return WireFrame{QJsonDocument(fields).toJson(QJsonDocument::Compact)};
}

} // namespace korvan::gateway::realtime

// The wire forms of the realtime protocol versions: 1.0.0 JSON objects, 2.0.0 JSON arrays and the 2.0.0 binary
// user-broadcast frames, read and written through the one codec interface the session uses.
#include "realtime/phoenix_codec.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace korvan::gateway::realtime;

namespace {

// The lookup hands back a pointer, null for a name it doesn't know, and it is dereferenced here
// without a check, so the name must stay one that phoenixCodec() knows. The version test compares
// the addresses behind these references, so the lookup has to return the same object on each call.
const PhoenixCodec &v1()
{
    return *phoenixCodec(u"1.0.0");
}

// Same precondition as v1(): an unknown name would dereference null before a test could report
// anything.
const PhoenixCodec &v2()
{
    return *phoenixCodec(u"2.0.0");
}

// Malformed text gives a null document, whose object() is empty, so a typo in a literal shows up
// as an empty object in a comparison and not as a parse error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The length comes from the terminating zero, so this suits JSON text but not data with zero bytes
// in it. The binary flag keeps its default.
WireFrame text(const char *data)
{
    return {QByteArray(data)};
}

// A binary frame: header bytes, then the fields and payload as they follow each other.
WireFrame binary(std::initializer_list<int> header, const QByteArray &body)
{
    // Each header value becomes one byte, so a value has to fit in 0 to 255. A body with zero
    // bytes must be passed as a QByteArray of explicit length, because a plain literal would end
    // at the first zero.
    QByteArray data;
    for (const int byte : header)
        data.append(char(byte));
    return {data + body, true};
}

// ref comes before joinRef here, the reverse of the 2.0.0 array, where the join ref leads:
// ["1","4",...] is expected as message(..., "4", "1").
PhoenixMessage message(const QString &topic, const QString &event, const QJsonObject &payload,
                       const QJsonValue &ref = QJsonValue::Null, const QJsonValue &joinRef = QJsonValue::Null)
{
    return {topic, event, payload, ref, joinRef};
}

// `event` is the user's event inside the payload, while the message's own event stays "broadcast".
// The bytes travel in rawPayload beside the JSON, so the payload object has no "payload" key.
PhoenixMessage rawBroadcast(const QString &topic, const QString &event, const QByteArray &bytes,
                            const QJsonValue &ref = QJsonValue::Null, const QJsonValue &joinRef = QJsonValue::Null)
{
    PhoenixMessage result = message(topic, "broadcast", {{"type", "broadcast"}, {"event", event}}, ref, joinRef);
    result.rawPayload = bytes;
    return result;
}

// Text frames compare as JSON, so that key order does not matter; binary frames byte for byte.
::testing::AssertionResult sameFrame(const std::optional<WireFrame> &actual, const std::optional<WireFrame> &expected)
{
    // Absence is a result of its own: the tables expect no frame where a codec can't carry a
    // message, so a frame on one side only is a mismatch.
    if (actual.has_value() != expected.has_value())
        return ::testing::AssertionFailure()
               << (actual ? "got a frame: " + actual->data.toStdString() : "got no frame");
    // Past the check above both sides are present or both absent, so one test is enough before the
    // two are dereferenced below.
    if (!actual)
        return ::testing::AssertionSuccess();
    // The binary flags are compared first, so a text frame can't pass for a binary one that holds
    // the same bytes, and the flag then picks how the data is compared.
    const bool same =
        actual->binary == expected->binary &&
        (actual->binary ? actual->data == expected->data
                        : QJsonDocument::fromJson(actual->data) == QJsonDocument::fromJson(expected->data));
    if (same)
        return ::testing::AssertionSuccess();
    // Binary data is printed as hex, since lengths and raw payloads may hold zero or unprintable
    // bytes.
    return ::testing::AssertionFailure() << "got "
                                         << (actual->binary ? actual->data.toHex().toStdString()
                                                            : actual->data.toStdString());
}

// 9 + 250 = 259 bytes, more than the 255 that a one-byte length field can state. This forces the
// encoder off the binary form.
const QByteArray kLongTopic = "realtime:" + QByteArray(250, 't');

} // namespace

TEST(RealtimeCodec, TheVersionIsChosenByNameAndAnUnknownOneHasNoCodec)
{
    // An empty version name selects 1.0.0. The next check keeps this one meaningful: it would
    // prove little if both versions shared one object.
    EXPECT_EQ(phoenixCodec(u""), &v1());
    EXPECT_NE(&v1(), &v2());
    // The near misses pin down an exact match: a shortened name, a trailing space, a prefix letter
    // and an extra part must each be refused.
    for (const QStringView unknown : {u"3.0.0", u"2.0", u"1.0.0 ", u"v2", u"2.0.0.0"})
        EXPECT_EQ(phoenixCodec(unknown), nullptr) << unknown.toString().toStdString();
}

TEST(RealtimeCodec, DecodesTheFramesOfEachVersion)
{
    // One row per frame. An `expected` of nullopt means that decode() must refuse the frame.
    struct Case
    {
        const char *name;
        const PhoenixCodec &codec;
        WireFrame frame;
        std::optional<PhoenixMessage> expected;
    };
    // A client's binary frame starts with kind 3, the lengths of join ref, ref, topic, event and
    // metadata, then the encoding: 1 for JSON, 0 for raw bytes. In {3, 1, 1, 10, 4, 0, 1} with
    // "15realtime:aping{\"n\":1}" that gives join ref "1", ref "5", topic "realtime:a", event
    // "ping" and the rest as payload. The 16 in the metadata row is the size of {"persist":true},
    // which is skipped. A length of 40 runs past the 10 topic bytes that are there, so that frame
    // is refused.
    const Case cases[] = {
        {"v1 object", v1(),
         text(R"({"topic":"realtime:a","event":"phx_join","payload":{"x":1},"ref":"3","join_ref":"3"})"),
         message("realtime:a", "phx_join", {{"x", 1}}, "3", "3")},
        {"v1 without refs", v1(), text(R"({"topic":"phoenix","event":"heartbeat","payload":{}})"),
         message("phoenix", "heartbeat", {})},
        {"v1 without topic", v1(), text(R"({"event":"heartbeat","payload":{}})"), std::nullopt},
        {"v1 refuses an array", v1(), text(R"([null,"1","phoenix","heartbeat",{}])"), std::nullopt},
        {"v1 refuses binary", v1(), binary({3, 0, 0, 0, 0, 0, 1}, "{}"), std::nullopt},
        {"v1 not json", v1(), text("not json"), std::nullopt},

        {"v2 heartbeat", v2(), text(R"([null,"7","phoenix","heartbeat",{}])"),
         message("phoenix", "heartbeat", {}, "7")},
        {"v2 join", v2(), text(R"(["1","1","realtime:a","phx_join",{"config":{"private":true}}])"),
         message("realtime:a", "phx_join", json(R"({"config":{"private":true}})"), "1", "1")},
        {"v2 text broadcast", v2(),
         text(R"(["1","4","realtime:a","broadcast",{"type":"broadcast","event":"e","payload":{"n":1}}])"),
         message("realtime:a", "broadcast", json(R"({"type":"broadcast","event":"e","payload":{"n":1}})"), "4", "1")},
        {"v2 refuses an object", v2(), text(R"({"topic":"phoenix","event":"heartbeat","payload":{}})"), std::nullopt},
        {"v2 four fields", v2(), text(R"([null,"7","phoenix","heartbeat"])"), std::nullopt},
        {"v2 topic not a string", v2(), text(R"([null,"7",5,"heartbeat",{}])"), std::nullopt},

        {"v2 binary json push", v2(), binary({3, 1, 1, 10, 4, 0, 1}, "15realtime:aping{\"n\":1}"),
         message("realtime:a", "broadcast", json(R"({"type":"broadcast","event":"ping","payload":{"n":1}})"), "5",
                 "1")},
        {"v2 binary scalar payload", v2(), binary({3, 1, 2, 10, 1, 0, 1}, "112realtime:ae\"hi\""),
         message("realtime:a", "broadcast", json(R"({"type":"broadcast","event":"e","payload":"hi"})"), "12", "1")},
        {"v2 binary metadata is read past", v2(),
         binary({3, 1, 1, 10, 1, 16, 1}, "15realtime:ae{\"persist\":true}[1,2]"),
         message("realtime:a", "broadcast", json(R"({"type":"broadcast","event":"e","payload":[1,2]})"), "5", "1")},
        {"v2 binary without refs", v2(), binary({3, 0, 0, 10, 1, 0, 1}, "realtime:ae{}"),
         message("realtime:a", "broadcast", json(R"({"type":"broadcast","event":"e","payload":{}})"))},
        {"v2 binary raw bytes", v2(),
         binary({3, 1, 1, 10, 3, 0, 0}, QByteArray("15realtime:abin") + QByteArray("\x00\x01\xff", 3)),
         rawBroadcast("realtime:a", "bin", QByteArray("\x00\x01\xff", 3), "5", "1")},
        {"v2 binary raw empty", v2(), binary({3, 1, 1, 10, 3, 0, 0}, "15realtime:abin"),
         rawBroadcast("realtime:a", "bin", "", "5", "1")},
        {"v2 binary field past the end", v2(), binary({3, 1, 1, 40, 1, 0, 1}, "15realtime:a"), std::nullopt},
        {"v2 binary short header", v2(), binary({3, 1, 1}, ""), std::nullopt},
        {"v2 binary unknown encoding", v2(), binary({3, 0, 0, 10, 1, 0, 2}, "realtime:ae{}"), std::nullopt},
        {"v2 binary bad json", v2(), binary({3, 0, 0, 10, 1, 0, 1}, "realtime:ae{oops"), std::nullopt},
        {"v2 binary two json values", v2(), binary({3, 0, 0, 10, 1, 0, 1}, "realtime:ae1],[2"), std::nullopt},
        {"v2 binary server kind from a client", v2(), binary({4, 10, 1, 0, 1}, "realtime:ae{}"), std::nullopt},
        {"v2 binary empty", v2(), binary({}, ""), std::nullopt},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the row's name tells which one
    // failed.
    for (const Case &c : cases)
        EXPECT_EQ(c.codec.decode(c.frame), c.expected) << c.name;
}

TEST(RealtimeCodec, EncodesTheServerFramesOfEachVersion)
{
    // Without a join ref, so its 2.0.0 reply must start with null, whereas the reply to `join`
    // below repeats both refs.
    const PhoenixMessage heartbeat = message("phoenix", "heartbeat", {}, "7");
    const PhoenixMessage join = message("realtime:a", "phx_join", {}, "3", "3");
    // Shared by both versions on purpose: 1.0.0 must write it as a text object, 2.0.0 as a binary
    // frame.
    const PhoenixMessage jsonBroadcast =
        phoenixPush("realtime:a", "broadcast", json(R"({"type":"broadcast","event":"ping","payload":{"n":1}})"));
    struct Case
    {
        const char *name;
        const PhoenixCodec &codec;
        PhoenixMessage message;
        // nullopt means that the version has no form for the message, as with raw bytes under
        // 1.0.0.
        std::optional<WireFrame> expected;
    };
    // A server's binary frame has kind 4 and no ref lengths: topic, event and metadata lengths,
    // then the encoding. {4, 10, 1, 10, 1} means a 10-byte topic, a 1-byte event, the 10 bytes of
    // {"id":"x"} and a JSON payload. A broadcast without a payload is sent as {}. Binary needs a
    // user event and a topic that fits its length byte; otherwise JSON falls back to text, while
    // raw bytes on a long topic give no frame. The quoted topics check that names are escaped even
    // when the payload arrives already written.
    const Case cases[] = {
        {"v1 reply drops join_ref", v1(), phoenixErrorReply(join, "unmatched topic"),
         text(
             R"({"topic":"realtime:a","event":"phx_reply","ref":"3","payload":{"status":"error","response":{"reason":"unmatched topic"}}})")},
        {"v1 push", v1(), phoenixPush("realtime:a", "system", {}),
         text(R"({"topic":"realtime:a","event":"system","payload":{},"ref":null})")},
        {"v1 broadcast stays text", v1(), jsonBroadcast,
         text(
             R"({"topic":"realtime:a","event":"broadcast","ref":null,"payload":{"type":"broadcast","event":"ping","payload":{"n":1}}})")},
        {"v1 push of written payload", v1(),
         phoenixPushOfText("realtime:\"a\"", "postgres_changes", QByteArray(R"({"ids":[1],"data":{}})")),
         text(R"({"topic":"realtime:\"a\"","event":"postgres_changes","payload":{"ids":[1],"data":{}},"ref":null})")},
        {"v1 cannot carry bytes", v1(), rawBroadcast("realtime:a", "bin", "\x01"), std::nullopt},

        {"v2 heartbeat reply", v2(), phoenixReply(heartbeat, true),
         text(R"([null,"7","phoenix","phx_reply",{"status":"ok","response":{}}])")},
        {"v2 join reply keeps both refs", v2(), phoenixReply(join, true, {{"postgres_changes", QJsonArray()}}),
         text(R"(["3","3","realtime:a","phx_reply",{"status":"ok","response":{"postgres_changes":[]}}])")},
        {"v2 push", v2(), phoenixPush("realtime:a", "postgres_changes", {{"ids", QJsonArray{1}}}),
         text(R"([null,null,"realtime:a","postgres_changes",{"ids":[1]}])")},
        {"v2 push of written payload", v2(),
         phoenixPushOfText("realtime:\"a\"", "postgres_changes", QByteArray(R"({"ids":[1],"data":{}})")),
         text(R"([null,null,"realtime:\"a\"","postgres_changes",{"ids":[1],"data":{}}])")},
        {"v2 json broadcast is binary", v2(), jsonBroadcast, binary({4, 10, 4, 0, 1}, "realtime:aping{\"n\":1}")},
        {"v2 broadcast without payload", v2(),
         phoenixPush("realtime:a", "broadcast", json(R"({"type":"broadcast","event":"e"})")),
         binary({4, 10, 1, 0, 1}, "realtime:ae{}")},
        {"v2 broadcast scalar payload", v2(),
         phoenixPush("realtime:a", "broadcast", json(R"({"type":"broadcast","event":"e","payload":3})")),
         binary({4, 10, 1, 0, 1}, "realtime:ae3")},
        {"v2 broadcast meta", v2(),
         phoenixPush("realtime:a", "broadcast",
                     json(R"({"type":"broadcast","event":"e","meta":{"id":"x"},"payload":{}})")),
         binary({4, 10, 1, 10, 1}, "realtime:ae{\"id\":\"x\"}{}")},
        {"v2 raw broadcast", v2(), rawBroadcast("realtime:a", "bin", QByteArray("\x00\xff", 2)),
         binary({4, 10, 3, 0, 0}, QByteArray("realtime:abin") + QByteArray("\x00\xff", 2))},
        {"v2 broadcast without a user event stays text", v2(),
         phoenixPush("realtime:a", "broadcast", json(R"({"type":"broadcast"})")),
         text(R"([null,null,"realtime:a","broadcast",{"type":"broadcast"}])")},
        {"v2 broadcast reply stays text", v2(), phoenixReply(message("realtime:a", "broadcast", {}, "4", "1"), true),
         text(R"(["1","4","realtime:a","phx_reply",{"status":"ok","response":{}}])")},
        {"v2 long topic falls back to text", v2(),
         phoenixPush(kLongTopic, "broadcast", json(R"({"type":"broadcast","event":"e","payload":1})")),
         WireFrame{"[null,null,\"" + kLongTopic +
                   "\",\"broadcast\",{\"event\":\"e\",\"payload\":1,\"type\":\"broadcast\"}]"}},
        {"v2 long topic cannot carry bytes", v2(), rawBroadcast(kLongTopic, "bin", "\x01"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(sameFrame(c.codec.encode(c.message), c.expected)) << c.name;
}

TEST(RealtimeCodec, ABroadcastPushedInBinaryComesOutInBinaryWithTheSamePayload)
{
    // Encoding 0 takes the raw path through rawPayload, encoding 1 the JSON path through the
    // payload object.
    for (const quint8 encoding : {0, 1}) {
        // The raw payload needs its explicit length, because its first byte is zero and a plain
        // literal would come out empty.
        const QByteArray payload = encoding == 1 ? QByteArray(R"({"città":"Bari"})") : QByteArray("\x00\x10\x80", 3);
        // The last letter takes two bytes in UTF-8, so topic.size() is 19 for 18 characters. A
        // codec that counted characters would cut the topic in the wrong place.
        const QByteArray topic = "realtime:negozio-è";
        const std::optional<PhoenixMessage> pushed =
            v2().decode(binary({3, 1, 1, int(topic.size()), 4, 0, encoding}, "15" + topic + "ping" + payload));
        // Stops here on a refused frame, since the lines below dereference the result.
        ASSERT_TRUE(pushed);
        // A push carries no refs, so the sender's "1" and "5" don't reach the receivers. It takes
        // over the JSON payload only; without the copy of rawPayload that follows, the raw case
        // would be written as a JSON broadcast with {} as its payload.
        PhoenixMessage relayed = phoenixPush(pushed->topic, "broadcast", pushed->payload);
        relayed.rawPayload = pushed->rawPayload;
        // The header changes from kind 3 to kind 4 and loses the two ref lengths, while topic,
        // event and payload must match byte for byte.
        EXPECT_TRUE(
            sameFrame(v2().encode(relayed), binary({4, int(topic.size()), 4, 0, encoding}, topic + "ping" + payload)));
    }
}

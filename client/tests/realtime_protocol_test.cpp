/*
 * Checks the realtime protocol's functions without a socket: building frames, the socket address
 * and the join payload on the way out, then matching the server's ids to the bindings and routing
 * changes by them on the way in. JSON is mostly compared as parsed objects, so key order and
 * spacing do not matter. The tests share no state.
 */
#include "supabase/realtime.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace supabase;

namespace {

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

TEST(RealtimeFrames, SerializeWithNullRefsAndParseServerFrames)
{
    // The fields are positional: "3" is the ref and the last, empty one is the join ref, which
    // must be written as null rather than as an empty string.
    const realtime::Frame heartbeat{
        QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, QStringLiteral("3"), {}};
    EXPECT_EQ(json(heartbeat.serialize().constData()),
              json(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"3","join_ref":null})"));

    const auto push = realtime::Frame::parse(
        R"({"topic":"realtime:room","event":"broadcast","payload":{"type":"broadcast","event":"hi","payload":{"n":1}},"ref":null})");
    ASSERT_TRUE(push);
    EXPECT_EQ(push->topic, "realtime:room");
    EXPECT_TRUE(push->ref.isEmpty());
    EXPECT_EQ(realtime::Frame::parse("not json"), std::nullopt);
}

TEST(RealtimeSocket, UrlCarriesKeyAndProtocolVersion)
{
    // A bare + in a query can be read as a space, so the one in the key must go out as %2B. The
    // second address ends in a slash, which must not be doubled.
    EXPECT_EQ(realtime::socketUrl(QUrl(QStringLiteral("https://ref.supabase.co")), QStringLiteral("a+b")).toString(),
              "wss://ref.supabase.co/realtime/v1/websocket?apikey=a%2Bb&vsn=1.0.0");
    EXPECT_EQ(realtime::socketUrl(QUrl(QStringLiteral("http://127.0.0.1:54321/")), QStringLiteral("k")).toString(),
              "ws://127.0.0.1:54321/realtime/v1/websocket?apikey=k&vsn=1.0.0");
}

TEST(RealtimeJoin, PayloadHoldsConfigBindingsAndToken)
{
    // Event and schema are left unset here, so the "*" and "public" expected below are the filter
    // type's defaults.
    const QJsonObject payload = realtime::joinPayload(
        ChannelConfig{.broadcastSelf = true},
        {PostgresChangesFilter{.table = QStringLiteral("tickets"), .filter = QStringLiteral("store_id=eq.42")}},
        QStringLiteral("jwt"));
    EXPECT_EQ(payload, json(R"({"access_token":"jwt","config":{
        "broadcast":{"ack":false,"self":true},"presence":{"key":"","enabled":false},
        "postgres_changes":[{"event":"*","schema":"public","table":"tickets","filter":"store_id=eq.42"}],
        "private":false}})"));
}

TEST(RealtimeJoin, ServerIdsAreKeptOnlyWhenTheEchoMatches)
{
    const QList<PostgresChangesFilter> asked{
        PostgresChangesFilter{.table = QStringLiteral("a")},
        PostgresChangesFilter{
            .event = QStringLiteral("INSERT"), .table = QStringLiteral("b"), .filter = QStringLiteral("x=eq.1")},
    };
    const auto ids = realtime::boundIds(asked, json(R"({"postgres_changes":[
        {"id":11,"event":"*","schema":"public","table":"a"},
        {"id":22,"event":"INSERT","schema":"public","table":"b","filter":"x=eq.1"}]})"));
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, (QList<qint64>{11, 22}));

    // One wrong filter rejects the whole reply, though the first binding matches. A reply with no
    // list is refused as well when bindings were asked for, but is fine when none were.
    EXPECT_EQ(realtime::boundIds(asked, json(R"({"postgres_changes":[
        {"id":11,"event":"*","schema":"public","table":"a"},
        {"id":22,"event":"INSERT","schema":"public","table":"b","filter":"x=eq.2"}]})")),
              std::nullopt);
    EXPECT_EQ(realtime::boundIds(asked, json(R"({})")), std::nullopt);
    EXPECT_EQ(realtime::boundIds({}, json(R"({})")), QList<qint64>{});
}

TEST(RealtimeChanges, RoutedByServerIdAndEvent)
{
    const QList<PostgresChangesFilter> bindings{
        PostgresChangesFilter{.table = QStringLiteral("t")},
        PostgresChangesFilter{.event = QStringLiteral("DELETE"), .table = QStringLiteral("t")},
        PostgresChangesFilter{.event = QStringLiteral("UPDATE"), .table = QStringLiteral("t")},
    };
    // ids[i] belongs to bindings[i], and the result holds positions, not ids. The UPDATE names all
    // three, but position 1 wants DELETE, giving 0 and 2; the later DELETE names only id 1, so
    // position 1 stays out although its event fits.
    const QList<qint64> ids{1, 2, 3};
    const QJsonObject update = json(R"({"ids":[1,2,3],"data":{"type":"UPDATE","record":{"id":1}}})");
    EXPECT_EQ(realtime::matchingBindings(bindings, ids, update), (QList<int>{0, 2}));
    const QJsonObject onlyFirst = json(R"({"ids":[1],"data":{"type":"DELETE","old_record":{"id":1}}})");
    EXPECT_EQ(realtime::matchingBindings(bindings, ids, onlyFirst), (QList<int>{0}));
}

TEST(RealtimeChanges, WireNamesBecomeClientNames)
{
    const PostgresChangePayload change = PostgresChangePayload::fromWire(json(R"({
        "schema":"public","table":"t","type":"UPDATE","commit_timestamp":"2025-01-01T10:00:00.123Z",
        "record":{"id":1,"n":2},"old_record":{"id":1},"errors":null})"));
    EXPECT_EQ(change.eventType, "UPDATE");
    EXPECT_EQ(change.newRecord, json(R"({"id":1,"n":2})"));
    EXPECT_EQ(change.oldRecord, json(R"({"id":1})"));
    EXPECT_EQ(change.commitTimestamp, "2025-01-01T10:00:00.123Z");
}

} // namespace

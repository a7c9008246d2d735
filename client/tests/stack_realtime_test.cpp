/*
 * Exercises realtime channels and table streams against a running server stack, with real
 * sign-ups, rows and change events. Rows carry the run's id, which filters and channel names use
 * to keep runs apart. Writes are made with runTask, which finishes before the next line, while
 * their effects come back over the socket and are awaited with waitUntil. Tests that need a broken
 * link put a TCP relay between client and gateway and cut or silence it.
 */
#include "client_stack_test.h"
#include "second_gateway.h"

#include <QSignalSpy>

#include <algorithm>

using namespace supabase;
using namespace supabase::test_support;

namespace {

class RealtimeStackTest : public ClientStackTest
{
protected:
    // A first retry after 200 ms and the next after 500 ms keep the reconnect tests short.
    static ClientOptions quickOptions()
    {
        ClientOptions options;
        options.realtime.reconnectDelays = {std::chrono::milliseconds(200), std::chrono::milliseconds(500)};
        return options;
    }

    [[nodiscard]] QueryBuilder items(Client &client) const { return client.from(QStringLiteral("client_test_items")); }

    // Returns the new row's id, which later updates and deletes use, or 0 when the answer holds no
    // row.
    int insertItem(Client &client, const QString &name, int rank) const
    {
        const QueryResult row = runTask(items(client)
                                            .insert(QJsonObject{{"run_id", m_runId}, {"name", name}, {"rank", rank}})
                                            .select(QStringLiteral("id"))
                                            .single()
                                            .execute());
        return row.row().value_or(QJsonObject())[QStringLiteral("id")].toInt();
    }

    static QStringList namesOf(const QJsonArray &rows)
    {
        QStringList names;
        for (const QJsonValue &row : rows)
            names.append(row[QStringLiteral("name")].toString());
        return names;
    }
};

TEST_F(RealtimeStackTest, ChangesArriveByEventWithTheirRecords)
{
    auto client = newClient(quickOptions());
    signUpNewUser(*client);
    RealtimeChannel *channel = client->channel(QStringLiteral("client-test-") + m_runId);
    QList<PostgresChangePayload> all;
    QList<PostgresChangePayload> deletes;
    const QString filter = QStringLiteral("run_id=eq.") + m_runId;
    channel->onPostgresChanges({.table = QStringLiteral("client_test_items"), .filter = filter}, client.get(),
                               [&all](const PostgresChangePayload &change) { all.append(change); });
    // A DELETE carries only the primary key (the table has row security), so a filter on another
    // column never matches it: deletes are watched without a filter.
    channel->onPostgresChanges({.event = QStringLiteral("DELETE"), .table = QStringLiteral("client_test_items")},
                               client.get(),
                               [&deletes](const PostgresChangePayload &change) { deletes.append(change); });
    channel->subscribe();
    ASSERT_TRUE(waitUntil([channel] { return channel->status() == ChannelStatus::subscribed; }))
        << toString(channel->status()).toStdString();

    // Each change is checked against the row as it stands when the server delivers it (as the hosted
    // service does), so the next change waits until the previous one has arrived.
    const int id = insertItem(*client, QStringLiteral("first"), 1);
    ASSERT_TRUE(waitUntil([&] { return all.size() >= 1; }));
    runTask(items(*client).update(QJsonObject{{"rank", 2}}).eq(QStringLiteral("id"), id).execute());
    ASSERT_TRUE(waitUntil([&] { return all.size() >= 2; }));
    runTask(items(*client).remove().eq(QStringLiteral("id"), id).execute());
    // The delete binding has no filter, so deletes by other runs or tests can land in the list
    // too; the wait looks for this row's id instead of counting.
    auto deleted = [&] {
        return std::any_of(deletes.cbegin(), deletes.cend(), [id](const PostgresChangePayload &change) {
            return change.oldRecord[QStringLiteral("id")] == id;
        });
    };
    ASSERT_TRUE(waitUntil([&] { return all.size() >= 2 && deleted(); }));

    // Positions 0 and 1 are fixed because each write waited for the change before it, and the
    // delete does not match this binding's filter.
    EXPECT_EQ(all.at(0).eventType, "INSERT");
    EXPECT_EQ(all.at(0).newRecord[QStringLiteral("name")], "first");
    EXPECT_FALSE(all.at(0).commitTimestamp.isEmpty());
    EXPECT_EQ(all.at(1).eventType, "UPDATE");
    EXPECT_EQ(all.at(1).newRecord[QStringLiteral("rank")], 2);
    for (const PostgresChangePayload &change : std::as_const(deletes)) {
        EXPECT_EQ(change.eventType, "DELETE") << "the DELETE binding receives only deletes";
        EXPECT_EQ(change.oldRecord.keys(), QStringList{"id"});
    }

    runTask(client->removeChannel(channel));
}

TEST_F(RealtimeStackTest, BroadcastReachesOthersAndSelfWhenAsked)
{
    auto sender = newClient(quickOptions());
    auto receiver = newClient(quickOptions());
    signUpNewUser(*sender);
    signUpNewUser(*receiver);
    const QString room = QStringLiteral("client-room-") + m_runId;
    // The sender asks to get its own messages back and listens to every event; the receiver keeps
    // the defaults and listens for ping alone. One send must then fill both lists.
    RealtimeChannel *out = sender->channel(room, {.broadcastSelf = true, .broadcastAck = true});
    RealtimeChannel *in = receiver->channel(room);
    QList<QJsonObject> received;
    QList<QJsonObject> echoed;
    in->onBroadcast(QStringLiteral("ping"), receiver.get(),
                    [&received](const QJsonObject &payload) { received.append(payload); });
    out->onBroadcast(QStringLiteral("*"), sender.get(),
                     [&echoed](const QJsonObject &payload) { echoed.append(payload); });
    out->subscribe();
    in->subscribe();
    // Both sides must have joined first, as a receiver still joining would miss the message.
    ASSERT_TRUE(waitUntil(
        [&] { return out->status() == ChannelStatus::subscribed && in->status() == ChannelStatus::subscribed; }));

    runTask(out->sendBroadcast(QStringLiteral("ping"), {{"n", 7}}));
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty() && !echoed.isEmpty(); }));
    // The handlers get the inner payload, not the envelope with its type and event name around it.
    EXPECT_EQ(received.first(), QJsonObject({{"n", 7}}));
    EXPECT_EQ(echoed.first(), QJsonObject({{"n", 7}}));
}

TEST_F(RealtimeStackTest, StreamKeepsTheWholeOrderedListUpToDate)
{
    auto client = newClient(quickOptions());
    signUpNewUser(*client);
    insertItem(*client, QStringLiteral("a"), 1);
    const int b = insertItem(*client, QStringLiteral("b"), 2);
    insertItem(*client, QStringLiteral("c"), 3);

    // order() without a direction sorts from the highest rank down, so ranks 1, 2, 3 with a limit
    // of 2 give c, b.
    TableStream *live = items(*client)
                            .stream({QStringLiteral("id")})
                            .eq(QStringLiteral("run_id"), m_runId)
                            .order(QStringLiteral("rank"))
                            .limit(2)
                            .listen(client.get());
    QSignalSpy data(live, &TableStream::data);
    ASSERT_TRUE(waitUntil([&] { return data.count() >= 1; }));
    EXPECT_EQ(namesOf(live->rows()), (QStringList{"c", "b"}));
    // Rows can be there before the channel is; waiting for the subscription lets the next insert
    // arrive as a live change.
    ASSERT_TRUE(waitUntil([&] {
        const auto channels = client->realtime().channels();
        return !channels.isEmpty() && channels.first()->status() == ChannelStatus::subscribed;
    }));

    // Rank 4 goes on top and pushes b out of the two places: d, c. Raising b to 9 then brings back
    // a row the visible list no longer held: b, d.
    insertItem(*client, QStringLiteral("d"), 4);
    ASSERT_TRUE(waitUntil([&] {
        return namesOf(live->rows()) == QStringList{"d", "c"};
    })) << namesOf(live->rows()).join(u',').toStdString();
    runTask(items(*client).update(QJsonObject{{"rank", 9}}).eq(QStringLiteral("id"), b).execute());
    ASSERT_TRUE(waitUntil([&] { return namesOf(live->rows()) == QStringList{"b", "d"}; }));

    // Deletes reach a stream whose filter is on the primary key (the only column a DELETE carries).
    TableStream *single =
        items(*client).stream({QStringLiteral("id")}).eq(QStringLiteral("id"), b).listen(client.get());
    // The second stream opens a channel of its own, so there are now two and the newer is last.
    // The delete below must wait until that one is subscribed.
    ASSERT_TRUE(waitUntil([&] {
        const auto channels = client->realtime().channels();
        return namesOf(single->rows()) == QStringList{"b"} && channels.size() == 2 &&
               channels.last()->status() == ChannelStatus::subscribed;
    }));
    runTask(items(*client).remove().eq(QStringLiteral("id"), b).execute());
    ASSERT_TRUE(waitUntil([&] { return single->rows().isEmpty(); }));

    // The count is taken before cancel(), and e with rank 10 would head the list if the stream
    // still listened. Nothing can signal an absence, so a passing check runs for its full two
    // seconds.
    const int before = data.count();
    live->cancel();
    insertItem(*client, QStringLiteral("e"), 10);
    EXPECT_FALSE(waitUntil([&] { return data.count() > before; }, std::chrono::seconds(2)))
        << "a cancelled stream stays quiet";
}

TEST_F(RealtimeStackTest, StreamWithoutLimitHoldsMoreRowsThanOneAnswer)
{
    auto writer = newClient(quickOptions());
    signUpNewUser(*writer);
    // One row more than a single answer holds, so the stream has to read at least twice to be
    // complete.
    constexpr int kItems = kRowsPerAnswer + 1;
    QJsonArray rows;
    // Name and rank rise together, so in descending order the highest number comes first and item
    // 1 last.
    for (int i = 1; i <= kItems; ++i)
        rows.append(QJsonObject{{"run_id", m_runId}, {"name", QStringLiteral("item %1").arg(i)}, {"rank", i}});
    runTask(items(*writer).insert(rows).execute());

    // Through the stack's gateway, whose answers hold as many rows as a hosted project's, and through one whose
    // answers hold fewer than a page asks for, as a project whose cap was lowered.
    const korvan::testing::SecondGateway capped(m_stack,
                                                {{QStringLiteral("KORVAN_REST_MAX_ROWS"), QStringLiteral("300")}});
    ASSERT_TRUE(capped.running());
    // Each round makes its own client and user, so the rows are read by someone other than their
    // writer. The trace names the gateway in a failure.
    for (const QUrl &gateway : {m_stack.baseUrl(), capped.env()->baseUrl()}) {
        SCOPED_TRACE(gateway.toString().toStdString());
        auto client = newClient(quickOptions(), gateway);
        signUpNewUser(*client);
        TableStream *live = items(*client)
                                .stream({QStringLiteral("id")})
                                .eq(QStringLiteral("run_id"), m_runId)
                                .order(QStringLiteral("rank"))
                                .listen(client.get());
        // The inserts' own changes may reach the new stream before its first read has come back, and show a few
        // rows first: what counts is that the stream comes to hold every row, each once.
        ASSERT_TRUE(waitUntil([&] { return live->rows().size() >= kItems; })) << live->rows().size();
        // The wait above also ends on too many rows, so one held twice is caught here by the exact
        // count.
        EXPECT_EQ(live->rows().size(), kItems);
        EXPECT_EQ(namesOf(live->rows()).first(), QStringLiteral("item %1").arg(kItems));
        EXPECT_EQ(namesOf(live->rows()).last(), QStringLiteral("item 1"));
    }
}

TEST_F(RealtimeStackTest, StreamRecoversAfterTheConnectionIsCut)
{
    // Only the watching client goes through the relay. The writer connects straight to the
    // gateway, so it can still write while the other is cut off.
    TcpRelay relay(m_stack.baseUrl().host(), static_cast<quint16>(m_stack.baseUrl().port()));
    QUrl viaRelay = m_stack.baseUrl();
    viaRelay.setPort(relay.port());
    auto client = newClient(quickOptions(), viaRelay);
    signUpNewUser(*client);
    auto writer = newClient();
    signUpNewUser(*writer);

    TableStream *live =
        items(*client).stream({QStringLiteral("id")}).eq(QStringLiteral("run_id"), m_runId).listen(client.get());
    QSignalSpy data(live, &TableStream::data);
    QSignalSpy errors(live, &TableStream::error);
    // The cut must come after both the first read and the subscription; otherwise a plain first
    // fetch could bring the row and the recovery would go untested.
    ASSERT_TRUE(waitUntil([&] {
        const auto channels = client->realtime().channels();
        return data.count() >= 1 && !channels.isEmpty() && channels.first()->status() == ChannelStatus::subscribed;
    }));

    // Every connection drops, as when the gateway restarts; a row written meanwhile must show up
    // through the fetch that follows the new subscription.
    relay.dropAll();
    insertItem(*writer, QStringLiteral("while-away"), 1);
    ASSERT_TRUE(waitUntil([&] { return namesOf(live->rows()).contains(QStringLiteral("while-away")); },
                          std::chrono::seconds(20)));
    EXPECT_GE(errors.count(), 1) << "the lost channel is reported";
    // The error is a report, not an end: the stream stays open and must still pick up the row
    // written next.
    EXPECT_FALSE(live->isClosed());

    insertItem(*writer, QStringLiteral("after"), 2);
    EXPECT_TRUE(waitUntil([&] { return namesOf(live->rows()).contains(QStringLiteral("after")); }));
}

TEST_F(RealtimeStackTest, UnansweredHeartbeatForcesAReconnect)
{
    TcpRelay relay(m_stack.baseUrl().host(), static_cast<quint16>(m_stack.baseUrl().port()));
    QUrl viaRelay = m_stack.baseUrl();
    viaRelay.setPort(relay.port());
    ClientOptions options = quickOptions();
    // Must be short, for with the link open and silent a missing heartbeat answer is what shows
    // the loss.
    options.realtime.heartbeatInterval = std::chrono::milliseconds(300);
    auto client = newClient(options, viaRelay);
    RealtimeChannel *channel = client->channel(QStringLiteral("client-heartbeat-") + m_runId);
    QSignalSpy connected(&client->realtime(), &RealtimeClient::connectedChanged);
    channel->subscribe();
    ASSERT_TRUE(waitUntil([channel] { return channel->status() == ChannelStatus::subscribed; }));

    relay.setSwallowing(true); // the link stays open but nothing comes back
    ASSERT_TRUE(waitUntil([&] { return !client->realtime().isConnected(); }));
    // Forwarding is restored before the drop, so the connections made next get through. The drop
    // also ends any the client opened while the relay was silent, which could otherwise wait for
    // answers already lost.
    relay.setSwallowing(false);
    relay.dropAll();
    EXPECT_TRUE(
        waitUntil([channel] { return channel->status() == ChannelStatus::subscribed; }, std::chrono::seconds(20)));
}

} // namespace

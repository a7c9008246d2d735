/*
 * Runs the realtime client over a real WebSocket on the loopback address, against a server object
 * in the same process. Both sides need the Qt event loop, so a test starts an action and then
 * waits on a condition instead of reading the result at once. A join goes from subscribe() to the
 * server, which records the frame and replies with binding ids; later change frames are routed by
 * those ids. Each test creates the server before the client, so the client goes away first.
 */
#include "run_task.h"
#include "supabase/realtime.h"

#include <QJsonArray>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

using namespace supabase;

namespace {

using korvan::testing::waitUntil;

// A scripted Phoenix server: answers joins (echoing the bindings with ids 100, 101, ...) and,
// when told to, heartbeats; records every frame it gets.
class FakeRealtimeServer final : public QObject
{
public:
    FakeRealtimeServer() : m_server(QStringLiteral("fake"), QWebSocketServer::NonSecureMode)
    {
        // No port is given, so the system picks a free one and url() reads it back; tests running
        // side by side cannot collide.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket *socket = m_server.nextPendingConnection();
            socket->setParent(this);
            m_sockets.append(socket);
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this, socket](const QString &text) { onFrame(socket, text); });
        });
    }

    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    // Counts connections accepted since the start, not those still open: one reconnect takes it
    // from 1 to 2.
    [[nodiscard]] int connections() const { return m_sockets.size(); }
    // Copies come in order of arrival across all connections. The list is empty when none matched,
    // and first() must not be called on it then.
    [[nodiscard]] QList<realtime::Frame> framesOf(const QString &event) const
    {
        QList<realtime::Frame> found;
        for (const realtime::Frame &frame : m_frames) {
            if (frame.event == event)
                found.append(frame);
        }
        return found;
    }
    void push(const realtime::Frame &frame) { m_sockets.last()->sendTextMessage(QString::fromUtf8(frame.serialize())); }

    bool answerHeartbeats = true;
    bool answerLeaves = true;
    // When not empty, replaces the filter of each echoed binding, so the reply can disagree with
    // what the client asked for.
    QString echoedFilterOverride;

private:
    void onFrame(QWebSocket *socket, const QString &text)
    {
        const auto frame = realtime::Frame::parse(text.toUtf8());
        if (!frame)
            return;
        m_frames.append(*frame);
        if (frame->event == QLatin1String("heartbeat") && !answerHeartbeats)
            return;
        QJsonObject response;
        if (frame->event == QLatin1String("phx_join")) {
            QJsonArray echoed;
            // Ids follow the order of the bindings and start over with each join: two bindings get
            // 100 and 101, and get them again on a rejoin.
            qint64 id = 100;
            for (const QJsonValue &binding :
                 frame->payload[QStringLiteral("config")][QStringLiteral("postgres_changes")].toArray()) {
                QJsonObject entry = binding.toObject();
                entry.insert(QStringLiteral("id"), id++);
                if (!echoedFilterOverride.isEmpty())
                    entry.insert(QStringLiteral("filter"), echoedFilterOverride);
                echoed.append(entry);
            }
            response.insert(QStringLiteral("postgres_changes"), echoed);
        }
        if (frame->event == QLatin1String("access_token") ||
            (frame->event == QLatin1String("phx_leave") && !answerLeaves))
            return; // never answered
        // The request's ref goes back unchanged, since that is how a Phoenix client pairs a reply
        // with its push. Events other than a join get an empty response object.
        const realtime::Frame reply{
            frame->topic, QStringLiteral("phx_reply"), {{"status", "ok"}, {"response", response}}, frame->ref, {}};
        socket->sendTextMessage(QString::fromUtf8(reply.serialize()));
    }

    QWebSocketServer m_server;
    QList<QWebSocket *> m_sockets;
    QList<realtime::Frame> m_frames;
};

RealtimeOptions quick()
{
    RealtimeOptions options;
    options.heartbeatInterval = std::chrono::milliseconds(100);
    options.reconnectDelays = {std::chrono::milliseconds(50)};
    options.pushTimeout = std::chrono::seconds(2);
    return options;
}

TEST(RealtimeClient, ChangesReachOnlyTheBindingsTheServerNames)
{
    FakeRealtimeServer server;
    RealtimeClient client(server.url(), QStringLiteral("key"), quick());
    RealtimeChannel *channel = client.channel(QStringLiteral("room"));
    QStringList seen;
    // The first binding names no event and so takes them all; by order of registration it gets id
    // 100 and the INSERT binding gets 101. Both are registered before subscribe(), because the
    // join frame carries them.
    channel->onPostgresChanges({.table = QStringLiteral("a")}, &client,
                               [&seen](const PostgresChangePayload &change) { seen.append("a:" + change.eventType); });
    channel->onPostgresChanges({.event = QStringLiteral("INSERT"), .table = QStringLiteral("b")}, &client,
                               [&seen](const PostgresChangePayload &change) { seen.append("b:" + change.eventType); });
    channel->subscribe();
    ASSERT_TRUE(waitUntil([channel] { return channel->status() == ChannelStatus::subscribed; }));
    // Without a setAuth() call the join falls back to the API key as its token.
    EXPECT_EQ(server.framesOf(QStringLiteral("phx_join")).first().payload[QStringLiteral("access_token")], "key");

    auto change = [](QJsonArray ids, const char *type) {
        return realtime::Frame{
            QStringLiteral("realtime:room"),
            QStringLiteral("postgres_changes"),
            {{"ids", ids}, {"data", QJsonObject{{"type", type}, {"record", QJsonObject{{"id", 1}}}}}},
            {},
            {}};
    };
    // Id 101 alone reaches b, though a listens to every event. The second frame names both ids,
    // but b wants only INSERT, so just a hears the UPDATE. An INSERT wrongly delivered to a would
    // show up in the compared list.
    server.push(change({101}, "INSERT"));
    server.push(change({100, 101}, "UPDATE"));
    ASSERT_TRUE(waitUntil([&seen] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (QStringList{"b:INSERT", "a:UPDATE"}));
}

TEST(RealtimeClient, AnEchoThatDiffersFailsTheSubscription)
{
    FakeRealtimeServer server;
    server.echoedFilterOverride = QStringLiteral("id=eq.2");
    RealtimeClient client(server.url(), QStringLiteral("key"), quick());
    RealtimeChannel *channel = client.channel(QStringLiteral("room"));
    channel->onPostgresChanges({.table = QStringLiteral("a"), .filter = QStringLiteral("id=eq.1")}, &client,
                               [](const auto &) {});
    channel->subscribe();
    // The channel asks for id=eq.1 and is told id=eq.2, so the join fails although the reply's
    // status is ok.
    EXPECT_TRUE(waitUntil([channel] { return channel->status() == ChannelStatus::channelError; }));
}

TEST(RealtimeClient, NewTokensArePushedToJoinedChannels)
{
    FakeRealtimeServer server;
    RealtimeClient client(server.url(), QStringLiteral("key"), quick());
    RealtimeChannel *channel = client.channel(QStringLiteral("room"));
    channel->subscribe();
    ASSERT_TRUE(waitUntil([channel] { return channel->status() == ChannelStatus::subscribed; }));
    client.setAuth(QStringLiteral("user-jwt"));
    // The server never replies to this event, so the recorded frame is the only sign that the push
    // went out.
    ASSERT_TRUE(waitUntil([&server] { return !server.framesOf(QStringLiteral("access_token")).isEmpty(); }));
    const realtime::Frame pushed = server.framesOf(QStringLiteral("access_token")).first();
    EXPECT_EQ(pushed.topic, "realtime:room");
    EXPECT_EQ(pushed.payload[QStringLiteral("access_token")], "user-jwt");
}

// A program that has not joined a channel yet (one still showing its first window, say) has opened no socket,
// made none, nor set up the TLS backend a socket brings; a token set meanwhile goes out with the first join.
TEST(RealtimeClient, NoSocketIsMadeBeforeTheFirstJoin)
{
    FakeRealtimeServer server;
    RealtimeClient client(server.url(), QStringLiteral("key"), quick());
    RealtimeChannel *channel = client.channel(QStringLiteral("room"));
    client.setAuth(QStringLiteral("user-jwt"));
    QTest::qWait(50);
    EXPECT_EQ(client.findChild<QAbstractSocket *>(), nullptr);
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(server.connections(), 0);
    channel->subscribe();
    ASSERT_TRUE(waitUntil([channel] { return channel->status() == ChannelStatus::subscribed; }));
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.framesOf(QStringLiteral("phx_join")).first().payload[QStringLiteral("access_token")], "user-jwt");
}

TEST(RealtimeClient, AnUnansweredHeartbeatReconnectsAndRejoins)
{
    FakeRealtimeServer server;
    RealtimeClient client(server.url(), QStringLiteral("key"), quick());
    RealtimeChannel *channel = client.channel(QStringLiteral("room"));
    QList<ChannelStatus> statuses;
    QObject::connect(channel, &RealtimeChannel::statusChanged, &client,
                     [&statuses](ChannelStatus status, const QString &) { statuses.append(status); });
    channel->subscribe();
    ASSERT_TRUE(waitUntil([channel] { return channel->status() == ChannelStatus::subscribed; }));

    // From here the next heartbeat goes unanswered and the client gives up the link. Answers are
    // switched on again once the second connection is in, or that one would be dropped as well.
    server.answerHeartbeats = false;
    ASSERT_TRUE(waitUntil([&server] { return server.connections() >= 2; }));
    server.answerHeartbeats = true;
    // The status alone cannot tell the first subscription from the second, so the second join
    // frame is awaited before it is checked.
    ASSERT_TRUE(waitUntil([&server] { return server.framesOf(QStringLiteral("phx_join")).size() >= 2; }));
    ASSERT_TRUE(waitUntil([channel] { return channel->status() == ChannelStatus::subscribed; }));
    EXPECT_TRUE(statuses.contains(ChannelStatus::channelError)) << "the lost connection is reported";
}

TEST(RealtimeClient, LeavingClosesTheChannel)
{
    FakeRealtimeServer server;
    RealtimeClient client(server.url(), QStringLiteral("key"), quick());
    RealtimeChannel *channel = client.channel(QStringLiteral("room"));
    channel->subscribe();
    ASSERT_TRUE(waitUntil([channel] { return channel->status() == ChannelStatus::subscribed; }));
    bool left = false;
    // What the coroutine uses comes in as parameters and nothing is captured: captures live in the
    // lambda object, not in the coroutine's own frame.
    auto leaving = [](RealtimeClient &realtimeClient, RealtimeChannel *leavingChannel, bool &done) -> QCoro::Task<> {
        co_await realtimeClient.removeChannel(leavingChannel);
        done = true;
    };
    auto task = leaving(client, channel, left);
    ASSERT_TRUE(waitUntil([&left] { return left; }));
    EXPECT_EQ(server.framesOf(QStringLiteral("phx_leave")).size(), 1);
    EXPECT_TRUE(client.channels().isEmpty());
}

TEST(RealtimeClient, ARemovalStillWaitingForItsLeaveEndsQuietlyWhenTheClientIsDeleted)
{
    FakeRealtimeServer server;
    server.answerLeaves = false;
    auto client = std::make_unique<RealtimeClient>(server.url(), QStringLiteral("key"), quick());
    RealtimeChannel *channel = client->channel(QStringLiteral("room-with-a-long-enough-name-to-live-on-the-heap"));
    channel->subscribe();
    ASSERT_TRUE(waitUntil([channel] { return channel->status() == ChannelStatus::subscribed; }));
    bool ended = false;
    auto leaving = [](RealtimeClient &realtimeClient, RealtimeChannel *leavingChannel, bool &done) -> QCoro::Task<> {
        co_await realtimeClient.removeChannel(leavingChannel);
        done = true;
    };
    auto task = leaving(*client, channel, ended);
    // Once the leave has reached the server, the removal has nothing to wait for but an answer
    // that will not come.
    ASSERT_TRUE(waitUntil([&server] { return server.framesOf(QStringLiteral("phx_leave")).size() == 1; }));
    client.reset();
    // The flag is set only if the co_await returns without throwing, so this shows an ordinary
    // end, not an exception.
    EXPECT_TRUE(waitUntil([&ended] { return ended; }));
}

} // namespace

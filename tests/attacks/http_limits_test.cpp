// Slow, oversized and malformed HTTP, and oversized websocket messages: each is refused or cut off by a
// limit, and the gateway keeps serving everyone else.
#include "raw_connection.h"
#include "second_gateway.h"
#include "stack_client.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace korvan::gateway::testing;

namespace {

// The blank line at the end completes the head, and with no Connection header HTTP/1.1 keeps the
// connection open. The same bytes therefore serve for one request or for several in a row.
constexpr QByteArrayView kHealth = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";

// The URL must name its port: QUrl::port() gives -1 for one that does not, which the cast would
// turn into 65535.
quint16 portOf(const QString &url)
{
    return quint16(QUrl(url).port());
}

// Each gap is 100 ms, a quarter of the 400 ms time-outs set below, while twelve pieces take 1.2 s,
// three times as long. The loop ends early once the connection is seen closed.
void drip(RawConnection &connection, const QByteArray &piece, int times)
{
    for (int i = 0; i < times && connection.connected(); ++i) {
        connection.send(piece);
        QThread::msleep(100);
    }
}

// Connects afresh on every call, so the result shows whether the gateway still takes new clients,
// whatever became of the connection a test has just used.
int healthOn(quint16 port)
{
    RawConnection connection(port);
    connection.send(kHealth.toByteArray());
    return RawConnection::statusOf(connection.readAnswer());
}

} // namespace

TEST(HttpLimits, SlowAndIdleClientsAreClosedByTheTimeOuts)
{
    KORVAN_USE_STACK(env);
    // Head, body and idle time-outs are all 400 ms, so one bound of 3 s fits every case below,
    // whichever stage the client stalls in.
    const SecondGateway gateway(env, {{"KORVAN_GATEWAY_HEADER_TIMEOUT_MS", "400"},
                                      {"KORVAN_GATEWAY_BODY_TIMEOUT_MS", "400"},
                                      {"KORVAN_GATEWAY_IDLE_TIMEOUT_MS", "400"},
                                      {"KORVAN_GATEWAY_THREADS", "2"}});
    ASSERT_TRUE(gateway.running()) << "the gateway binary did not start";

    struct Case
    {
        const char *name;
        int answersFirst; // whole requests answered before the slow part
        std::function<void(RawConnection &)> slowPart;
    };
    const Case cases[] = {
        {"silent after connecting", 0, [](RawConnection &) {}},
        {"first head dripped", 0,
         [](RawConnection &c) {
             c.send("GET /health HTTP/1.1\r\nHost: x\r\n");
             // The blank line that would end the head is never sent, so the request stays
             // incomplete however many header lines arrive.
             drip(c, "X-Drip: 1\r\n", 12);
         }},
        {"next head dripped", 1,
         [](RawConnection &c) {
             c.send("GET /health HTTP/1.1\r\n");
             drip(c, "X-Drip: 1\r\n", 12);
         }},
        {"body dripped", 1,
         [](RawConnection &c) {
             c.send("POST /health HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n");
             // Twelve pieces of 5 bytes make 60 of the 100 declared, so the body never completes
             // and a normal answer is never due.
             drip(c, "12345", 12);
         }},
        {"idle after an answer", 1, [](RawConnection &) {}},
    };
    for (const Case &c : cases) {
        RawConnection connection(gateway.port());
        ASSERT_TRUE(connection.connected()) << c.name;
        // These answers are read off here, so that a 200 found in pending() at the end can only
        // belong to the slow part.
        for (int i = 0; i < c.answersFirst; ++i) {
            connection.send(kHealth.toByteArray());
            EXPECT_EQ(RawConnection::statusOf(connection.readAnswer()), 200) << c.name;
        }
        // Started before the slow part, so the 1.2 s of dripping counts too. This makes the 3 s
        // check stricter than waitClosed, which has 3 s of its own.
        QElapsedTimer elapsed;
        elapsed.start();
        c.slowPart(connection);
        EXPECT_TRUE(connection.waitClosed(3000)) << c.name;
        EXPECT_LT(elapsed.elapsed(), 3000) << c.name;
        EXPECT_FALSE(connection.pending().contains("HTTP/1.1 200")) << c.name;
    }

    // A client that keeps asking, each time within the idle time-out, keeps its connection.
    RawConnection busy(gateway.port());
    // Eight rounds with 150 ms pauses last at least 1.2 s, three times the idle time-out. The
    // connection survives only if each request starts the idle count again.
    for (int i = 0; i < 8; ++i) {
        busy.send(kHealth.toByteArray());
        EXPECT_EQ(RawConnection::statusOf(busy.readAnswer()), 200) << "request " << i;
        QThread::msleep(150);
    }
    EXPECT_TRUE(busy.connected());
}

TEST(HttpLimits, MalformedFramingIsRefusedAndNothingIsSmuggled)
{
    KORVAN_USE_STACK(env);
    // A complete request placed where a body would be. A reader that took the length before it as
    // 0 would see a second request here, one that expected a body would swallow it.
    const QByteArray smuggled = "GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Case
    {
        const char *name;
        QByteArray head;
    };
    // Each head carries its own line ends, since the test adds only the blank line after it. The
    // NUL case passes its length, 13, because a QByteArray built from the bare literal would stop
    // at the NUL.
    const Case cases[] = {
        {"letters in the length", "Content-Length: 1x\r\n"},
        {"negative length", "Content-Length: -1\r\n"},
        {"signed length", "Content-Length: +0\r\n"},
        {"hex length", "Content-Length: 0x0\r\n"},
        {"blank inside the length", "Content-Length: 0 0\r\n"},
        {"length list", "Content-Length: 0, 0\r\n"},
        {"same length twice", "Content-Length: 0\r\nContent-Length: 0\r\n"},
        {"different lengths", "Content-Length: 0\r\nContent-Length: 36\r\n"},
        {"length and chunked", "Content-Length: 0\r\nTransfer-Encoding: chunked\r\n"},
        {"unknown coding", "Transfer-Encoding: gzip\r\n"},
        {"coding list", "Transfer-Encoding: chunked, identity\r\n"},
        {"chunked twice", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n"},
        {"blank before the colon", "Transfer-Encoding : chunked\r\n"},
        {"NUL in a value", QByteArray("X-Name: a\0b\r\n", 13)},
        {"folded header", "X-Name: a\r\n chunked\r\n"},
    };
    for (const Case &c : cases) {
        RawConnection connection(portOf(env.url));
        // The hidden request goes out in the same send as the bad head, so it can already be at
        // the gateway when the 400 is written.
        connection.send("POST /rest/v1/stores HTTP/1.1\r\nHost: x\r\n" + c.head + "\r\n" + smuggled);
        EXPECT_EQ(RawConnection::statusOf(connection.readAnswer()), 400) << c.name;
        EXPECT_TRUE(connection.waitClosed(3000)) << c.name;
        // The 400 has been read by now, so any further status line would be an answer to the
        // hidden request.
        EXPECT_FALSE(connection.pending().contains("HTTP/1.1")) << c.name << ": the smuggled request was answered";
    }
    EXPECT_EQ(healthOn(portOf(env.url)), 200);
}

TEST(HttpLimits, BodyTooLargeIsRefusedFromItsDeclaredLengthWithoutGrowingMemory)
{
    KORVAN_USE_STACK(env);
    const qint64 pid = stackGatewayPid(env);
    ASSERT_GT(pid, 0) << "no gateway.pid in " << env.dir.toStdString();
    // The stack's gateway is shared and already running, so only the growth between two readings
    // says anything, not the size itself.
    const qint64 before = residentKilobytes(pid);
    const QByteArray piece(1024 * 1024, 'x');
    for (const char *target : {"/rest/v1/stores", "/storage/v1/object/logos/big.png", "/auth/v1/signup"}) {
        RawConnection connection(portOf(env.url));
        // The declared length, 209715200, is 200 MiB. Only the head is sent at this point.
        connection.send(QByteArray("POST ") + target + " HTTP/1.1\r\nHost: x\r\napikey: " + env.publishableKey +
                        "\r\nContent-Type: application/json\r\nContent-Length: 209715200\r\n\r\n");
        // The refusal comes before a single byte of the body is sent.
        EXPECT_EQ(RawConnection::statusOf(connection.readAnswer(2000)), 413) << target;
        // A client that sends anyway is not read into memory.
        for (int i = 0; i < 20 && connection.connected(); ++i)
            connection.send(piece);
        EXPECT_TRUE(connection.waitClosed(5000)) << target;
    }
    const qint64 after = residentKilobytes(pid);
    // Up to 20 MiB is offered to each target, 60 MiB in all, twice the growth allowed here. Both
    // readings are in kB, hence 30 * 1024.
    EXPECT_LT(after - before, 30 * 1024) << "resident memory went from " << before << " kB to " << after << " kB";
    EXPECT_EQ(healthOn(portOf(env.url)), 200);
}

// Every auth call carries a few short fields: past their own limit the auth routes refuse a body from its declared
// length, before the client sends it, while the other routes keep the general limit and wait for theirs.
TEST(HttpLimits, AuthRoutesRefuseABodyPastTheirOwnLimitBeforeItIsSent)
{
    KORVAN_USE_STACK(env);
    struct Case
    {
        const char *target;
        qint64 length;
        int status; // 100: the gateway asks for the body
    };
    // The two recover cases fix the edge: 65536 bytes are let through, 65537 are not. The rest
    // case sends that same 65537 to show that the lower limit belongs to the auth routes.
    const Case cases[] = {
        {"/auth/v1/recover", 64 * 1024 + 1, 413},                      // a byte past the auth limit
        {"/auth/v1/token?grant_type=password", 45 * 1024 * 1024, 413}, // within the general limit
        {"/auth/v1/admin/users", 64 * 1024 + 1, 413},                  // admin calls alike
        {"/auth/v1/recover", 64 * 1024, 100},                          // at the auth limit
        {"/rest/v1/stores", 64 * 1024 + 1, 100},                       // other routes keep the general limit
    };
    for (const Case &c : cases) {
        RawConnection connection(portOf(env.url));
        // Expect: 100-continue makes the gateway decide from the head alone, with either a final
        // status or 100. No body follows in either case, and the connection is dropped at the end
        // of the round.
        connection.send(QByteArray("POST ") + c.target + " HTTP/1.1\r\nHost: x\r\napikey: " + env.publishableKey +
                        "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
                        QByteArray::number(c.length) + "\r\n\r\n");
        EXPECT_EQ(RawConnection::statusOf(connection.readAnswer(2000)), c.status) << c.target << " " << c.length;
    }
    EXPECT_EQ(healthOn(portOf(env.url)), 200);
}

TEST(HttpLimits, ChunkedBodyIsCountedAgainstTheSameLimit)
{
    KORVAN_USE_STACK(env);
    const SecondGateway gateway(env, {{"KORVAN_GATEWAY_MAX_BODY_BYTES", "1048576"}, {"KORVAN_GATEWAY_THREADS", "2"}});
    ASSERT_TRUE(gateway.running()) << "the gateway binary did not start";
    RawConnection connection(gateway.port());
    connection.send("POST /rest/v1/stores HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                    "Transfer-Encoding: chunked\r\n\r\n");
    // Chunk sizes are written in hex: 40000 is 262144 bytes. Four chunks come to exactly the
    // 1048576 allowed and the fifth goes past it. No closing zero chunk is sent, so the refusal
    // has to come from counting while the body is still arriving.
    const QByteArray chunk = "40000\r\n" + QByteArray(0x40000, 'x') + "\r\n";
    for (int i = 0; i < 5 && connection.connected(); ++i)
        connection.send(chunk);
    EXPECT_EQ(RawConnection::statusOf(connection.readAnswer()), 413);
    EXPECT_TRUE(connection.waitClosed(3000));

    // Within the limit, a chunked body reaches the service like any other.
    RawConnection small(gateway.port());
    small.send("POST /rest/v1/stores HTTP/1.1\r\nHost: x\r\napikey: " + env.publishableKey +
               "\r\nContent-Type: text/csv\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na,b\r\n0\r\n\r\n");
    // 415 is the answer a text/csv write gets with a plain body too, so it shows the chunks were
    // decoded and the request went on to be judged by its type.
    EXPECT_EQ(RawConnection::statusOf(small.readAnswer()), 415);
}

TEST(HttpLimits, ConnectionsPerAddressAreCapped)
{
    KORVAN_USE_STACK(env);
    const SecondGateway gateway(env, {{"KORVAN_GATEWAY_MAX_CONNECTIONS_PER_ADDRESS", "3"},
                                      {"KORVAN_GATEWAY_IDLE_TIMEOUT_MS", "200"},
                                      {"KORVAN_GATEWAY_THREADS", "2"}});
    ASSERT_TRUE(gateway.running()) << "the gateway binary did not start";
    // The start-up check's kept-alive connection goes away with the idle time-out.
    QThread::msleep(500);

    // Held by pointer so that one connection can be closed on its own later while the other two
    // keep their places.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(gateway.port()));
        held.back()->send("GET /health HTTP/1.1\r\n"); // a head begun, so neither side times out soon
    }
    RawConnection extra(gateway.port());
    EXPECT_TRUE(extra.waitClosed(3000));
    // The gateway may close without a word, which leaves no status to parse and gives 0, or say
    // 429 first. Both count as refused.
    EXPECT_THAT(RawConnection::statusOf(extra.pending()), testing::AnyOf(0, 429));

    // A connection that closes gives its place back.
    held.front().reset();
    int status = 0;
    // The gateway learns of the close a little later, so the check is repeated for at least 2 s.
    // Each try opens one connection beside the two still held, which just fits the cap of 3.
    for (int attempt = 0; attempt < 20 && status != 200; ++attempt) {
        QThread::msleep(100);
        status = healthOn(gateway.port());
    }
    EXPECT_EQ(status, 200);
}

TEST(HttpLimits, WriteWithABodyThatIsNotJsonIsUnsupportedMediaType)
{
    KORVAN_USE_STACK(env);
    for (const QByteArray type : {"text/csv", "text/plain", "application/xml", "application/x-www-form-urlencoded"}) {
        // Key and body stay the same in each round, so the type named in the message can only come
        // from the Content-Type sent.
        const Reply reply = send("POST", env.url + "/rest/v1/stores",
                                 {{"apikey", env.publishableKey}, {"Content-Type", type}}, "name=x");
        EXPECT_EQ(reply.status, 415) << type.constData();
        EXPECT_EQ(reply.object().value("code"), "PGRST107") << type.constData();
        EXPECT_EQ(reply.object().value("message"),
                  "None of these media types are available: " + QString::fromUtf8(type))
            << type.constData();
    }
}

TEST(HttpLimits, WebSocketMessageOverTheLimitIsClosedWithTooMuchData)
{
    KORVAN_USE_STACK(env);
    QString url = env.url + "/realtime/v1/websocket?vsn=1.0.0&apikey=" + QString::fromUtf8(env.publishableKey);
    // QWebSocket needs a ws address; the host, port and query stay as they are.
    url.replace("http://", "ws://");
    QWebSocket socket;
    QEventLoop loop;
    // Connecting and being turned away both end the wait, as does the timer, so only the socket's
    // state afterwards tells which one happened.
    QObject::connect(&socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    socket.open(QUrl(url));
    loop.exec();
    ASSERT_EQ(socket.state(), QAbstractSocket::ConnectedState);

    const qint64 pid = stackGatewayPid(env);
    const qint64 before = residentKilobytes(pid);
    // Qt sends the queued data as the event loop runs. The test's own copy of the 150 MiB is in
    // another process and does not count in the gateway's memory.
    socket.sendBinaryMessage(QByteArray(150 * 1024 * 1024, 'x'));
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // If the socket has already closed, its disconnected signal is past and could not end a loop
    // entered now.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    const qint64 after = residentKilobytes(pid);
    // Keeping the whole message would cost five times the growth allowed here.
    EXPECT_LT(after - before, 30 * 1024) << "resident memory went from " << before << " kB to " << after << " kB";
    EXPECT_EQ(healthOn(portOf(env.url)), 200);
}

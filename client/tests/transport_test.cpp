/*
 * Drives an HttpTransport, and a Client on top of it, against loopback servers to check how
 * requests end and what a WriteWatcher hears of them. Server and client share one thread, so
 * nothing is received or answered until runTask or qWaitFor runs the event loop. The watcher tests
 * follow one order: send, wait until the server has read the request, look at the counters,
 * answer, then run the task to its end. The last test sends nothing and looks only at the headers
 * and addresses a Client makes.
 */
#include "supabase/client.h"

#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "run_task.h"

#include <gtest/gtest.h>

#include <functional>

using namespace supabase;

namespace {

TEST(Transport, RefusedConnectionThrowsANetworkError)
{
    // Five seconds is far more than a refusal on loopback takes, so a timeout here would mean that
    // the refusal went unnoticed.
    HttpTransport transport(std::chrono::seconds(5));
    HttpRequest request;
    // The test counts on nothing listening on port 1, so that the system refuses the connection at
    // once.
    request.url = QUrl(QStringLiteral("http://127.0.0.1:1/rest/v1/t"));
    try {
        (void)korvan::testing::runTask(transport.send(request));
        FAIL() << "a refused connection must throw";
    } catch (const NetworkException &error) {
        // A refusal and a timeout arrive as the same exception type; this flag is what tells them
        // apart.
        EXPECT_FALSE(error.timedOut());
        // The message must name the host and port, so that a reader of a log knows which server
        // could not be reached.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QLatin1String("127.0.0.1:1")));
    }
}

TEST(Transport, SilentServerEndsInATimeoutNotAHang)
{
    // Listening without a port lets the system choose a free one, which serverPort() then gives
    // for the address.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The sockets are children of the server, which deletes them; the list owns nothing.
    QList<QTcpSocket *> accepted; // kept open and silent
    QObject::connect(&server, &QTcpServer::newConnection, &server,
                     [&server, &accepted] { accepted.append(server.nextPendingConnection()); });
    // With the connection accepted and no answer coming, only this bound of 300 ms can end the
    // request. It is short to keep the test quick.
    Client client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())), QStringLiteral("key"),
                  ClientOptions{.requestTimeout = std::chrono::milliseconds(300)});
    try {
        (void)korvan::testing::runTask(client.from(QStringLiteral("t")).select().execute());
        FAIL() << "a silent server must time out";
    } catch (const NetworkException &error) {
        EXPECT_TRUE(error.timedOut());
    }
}

// Counts the writes on their way, as a program that waits for them before it ends does.
class WritesOnTheirWay final : public WriteWatcher
{
public:
    void writeSent() override { ++onTheirWay; }
    void writeEnded(bool succeeded) override
    {
        // A failed write also leaves the count of those on their way, so onTheirWay returns to 0
        // whatever the outcome, while failed only grows.
        --onTheirWay;
        if (!succeeded)
            ++failed;
    }
    int onTheirWay = 0;
    int failed = 0;
};

// A server that keeps every request without an answer until the test answers them all, with 204 unless told.
class SilentUntilAnswered
{
public:
    SilentUntilAnswered()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            // The socket is the context of its own connection, so the lambda that holds its
            // pointer goes when the socket does.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_asked += QString::fromLatin1(socket->readAll());
                // One request may arrive in several pieces, and a kept-alive connection may bring
                // several requests. Listing a socket once per answer keeps it from being answered
                // twice for one request.
                if (!m_waiting.contains(socket))
                    m_waiting.append(socket);
            });
        });
    }
    [[nodiscard]] QUrl url(const QString &path) const
    {
        // The port fills its place before the path does, so a percent sign in the path is not
        // taken for a place still to fill.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // Searches everything received since the server began, as nothing is removed from m_asked. A
    // test that waits for a request therefore needs a line that no earlier request of its own
    // contained.
    [[nodiscard]] bool asked(const QString &line) const { return m_asked.contains(line); }
    void answer(const QByteArray &status = "204 No Content")
    {
        // The list is emptied as it is taken, so a later answer() reaches only sockets that have
        // asked again since. Content-Length: 0 ends the answer without closing the connection.
        for (QTcpSocket *socket : std::exchange(m_waiting, {}))
            socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\n\r\n");
    }

private:
    QTcpServer m_server;
    QString m_asked;
    QList<QTcpSocket *> m_waiting;
};

// A write is on its way from its sending until its answer or failure; a read never is. It ended in failure when it
// was refused, by the server or by a connection that failed. A watcher set while a write is on its way is told only
// of the writes sent after it.
TEST(Transport, TellsItsWatcherOfEveryWriteUntilItsAnswerOrFailure)
{
    SilentUntilAnswered server;
    HttpTransport transport(std::chrono::seconds(5));
    const auto writes = std::make_shared<WritesOnTheirWay>();
    transport.watchWrites(writes);

    // The method is part of the line waited for, so the four requests can share one path: "PATCH
    // /w" is not found in what "POST /w" left behind.
    for (const QByteArray method : {"POST", "PATCH", "PUT", "DELETE"}) {
        SCOPED_TRACE(method.constData());
        QCoro::Task<HttpResponse> sent = transport.send({.method = method, .url = server.url(QStringLiteral("/w"))});
        // A QCoro task starts running when it is called, not when it is awaited, so the write is
        // counted before the event loop has turned once.
        EXPECT_EQ(writes->onTheirWay, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.asked(QString::fromLatin1(method) + QStringLiteral(" /w")); }));
        EXPECT_EQ(writes->onTheirWay, 1) << "asked, not answered";
        server.answer();
        EXPECT_EQ(korvan::testing::runTask(std::move(sent)).status, 204);
        EXPECT_EQ(writes->onTheirWay, 0);
    }
    EXPECT_EQ(writes->failed, 0);

    QCoro::Task<HttpResponse> read = transport.send({.method = "GET", .url = server.url(QStringLiteral("/r"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.asked(QStringLiteral("GET /r")); }));
    // Looked at while the read is still unanswered; after the answer a read wrongly counted would
    // be back at 0 and go unseen.
    EXPECT_EQ(writes->onTheirWay, 0) << "a read is no write";
    server.answer();
    (void)korvan::testing::runTask(std::move(read));

    QCoro::Task<HttpResponse> conflict = transport.send({.method = "POST", .url = server.url(QStringLiteral("/c"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.asked(QStringLiteral("POST /c")); }));
    server.answer("409 Conflict");
    // A 409 comes back as a response, not as an exception, yet the watcher hears of it as a
    // failure.
    EXPECT_EQ(korvan::testing::runTask(std::move(conflict)).status, 409);
    EXPECT_EQ(writes->onTheirWay, 0);
    EXPECT_EQ(writes->failed, 1) << "a write the server refused";

    QCoro::Task<HttpResponse> refused =
        transport.send({.method = "POST", .url = QUrl(QStringLiteral("http://127.0.0.1:1/w"))});
    // The refusal is heard of only once the event loop runs, so until then this write counts like
    // one that will succeed.
    EXPECT_EQ(writes->onTheirWay, 1);
    EXPECT_THROW((void)korvan::testing::runTask(std::move(refused)), NetworkException);
    EXPECT_EQ(writes->onTheirWay, 0) << "a failed write ended too";
    EXPECT_EQ(writes->failed, 2) << "a write whose connection failed";

    // The watcher is replaced between the sending and the answer. The end must go to the one that
    // heard the sending: told to the new one, it would leave writes at 1 and later at -1.
    QCoro::Task<HttpResponse> before = transport.send({.method = "POST", .url = server.url(QStringLiteral("/b"))});
    const auto later = std::make_shared<WritesOnTheirWay>();
    transport.watchWrites(later);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.asked(QStringLiteral("POST /b")); }));
    server.answer();
    (void)korvan::testing::runTask(std::move(before));
    EXPECT_EQ(writes->onTheirWay, 0);
    EXPECT_EQ(later->onTheirWay, 0) << "told of the end of a write it never saw sent";
}

// Ends once the request was answered, whatever the answer made of it: a refusal, here.
template<typename Answer>
QCoro::Task<> answered(QCoro::Task<Answer> request)
{
    // The task is a parameter taken by value, so the request lives as long as this coroutine. An
    // exception of another type is not caught and comes out of runTask, failing the test.
    try {
        (void)co_await std::move(request);
    } catch (const Exception &) {
    }
}

// A program waits for the writes to its data before it ends (rows, files, what a function does), never for the
// session's own requests, which are sent as writes too: a sign-in, a sign-up, a refresh of the token.
TEST(Transport, TellsItsWatcherOfTheWritesToTheDataNotOfTheSessionsRequests)
{
    SilentUntilAnswered server;
    Client client(server.url(QString()), QStringLiteral("key"));
    const auto writes = std::make_shared<WritesOnTheirWay>();
    client.transport().watchWrites(writes);
    // Each case holds the call, the start of the request line it must produce, and how many writes
    // the watcher should count while the answer is awaited: 0 for the session's requests, 1 for
    // the rest. A procedure counts as a write whatever it does, since it is sent as a POST.
    const struct
    {
        const char *name;
        std::function<QCoro::Task<>(Client &)> send;
        QString asked;
        int onTheirWay;
    } cases[] = {
        {"signIn",
         [](Client &c) {
             return answered(c.auth().signInWithPassword(QStringLiteral("a@b.it"), QStringLiteral("pw")));
         },
         QStringLiteral("POST /auth/v1/token?grant_type=password"), 0},
        {"signUp",
         [](Client &c) { return answered(c.auth().signUp(QStringLiteral("a@b.it"), QStringLiteral("password"))); },
         QStringLiteral("POST /auth/v1/signup"), 0},
        {"refresh", [](Client &c) { return answered(c.auth().setSession(QStringLiteral("refresh"))); },
         QStringLiteral("POST /auth/v1/token?grant_type=refresh_token"), 0},
        {"row", [](Client &c) { return answered(c.from(QStringLiteral("t")).insert(QJsonObject{}).execute()); },
         QStringLiteral("POST /rest/v1/t"), 1},
        {"procedure", [](Client &c) { return answered(c.rpc(QStringLiteral("f")).execute()); },
         QStringLiteral("POST /rest/v1/rpc/f"), 1},
        {"file",
         [](Client &c) { return answered(c.storage().from(QStringLiteral("b")).upload(QStringLiteral("p"), "x")); },
         QStringLiteral("POST /storage/v1/object/b/p"), 1},
        {"function", [](Client &c) { return answered(c.functions().invoke(QStringLiteral("f"))); },
         QStringLiteral("POST /functions/v1/f"), 1},
    };
    for (const auto &[name, send, asked, onTheirWay] : cases) {
        SCOPED_TRACE(name);
        QCoro::Task<> sent = send(client);
        // The wait also proves that the request really went out; without it a count of 0 could
        // just mean that nothing had been sent yet.
        ASSERT_TRUE(QTest::qWaitFor([&server, &asked] { return server.asked(asked); }));
        EXPECT_EQ(writes->onTheirWay, onTheirWay);
        // Refused, so that no session begins that would refresh itself.
        server.answer("400 Bad Request");
        korvan::testing::runTask(std::move(sent));
        // The cases share one client and one watcher, so each must leave the count at 0 for the
        // next to start from.
        EXPECT_EQ(writes->onTheirWay, 0);
    }
}

TEST(ClientHeaders, KeyIsTheBearerUntilSignedIn)
{
    // No request is sent, so the host need not exist.
    Client client(QUrl(QStringLiteral("http://h:1")), QStringLiteral("pk"));
    const HeaderList headers = client.commonHeaders();
    EXPECT_EQ(headerValue(headers, "apikey"), "pk");
    // With nobody signed in there is no user token, and the key takes its place as the bearer.
    EXPECT_EQ(headerValue(headers, "authorization"), "Bearer pk");
    EXPECT_FALSE(headerValue(headers, "X-Client-Info").isEmpty());
    // The service name goes between the base address and the version: "rest" gives /rest/v1.
    EXPECT_EQ(client.serviceUrl(QStringLiteral("rest")).toString(), "http://h:1/rest/v1");
}

} // namespace

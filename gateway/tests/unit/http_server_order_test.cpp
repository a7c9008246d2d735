#include "http/http_server.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace korvan::gateway;
using namespace std::chrono_literals;

namespace {

// The other unit tests need no event loop, so the application object is made here, once.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "gateway_unit_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Answers with the path it was asked for, after the delay its query names.
QCoro::Task<HttpResponse> echoAfterDelay(HttpRequest request)
{
    QTimer delay;
    delay.start(std::chrono::milliseconds(request.queryValue(u"delay").toInt()));
    co_await delay;
    HttpResponse response;
    response.body = request.path.toUtf8();
    co_return response;
}

// Fails the way a fault deep down does, with a text that must not reach the client.
QCoro::Task<HttpResponse> failWithDetail(HttpRequest)
{
    throw std::runtime_error("connection to 10.1.2.3 port 5432 failed: password authentication failed");
    co_return HttpResponse();
}

// Set when the client of a /until-hang-up request leaves before its answer.
bool s_hungUpSeen = false;

QCoro::Task<HttpResponse> answerAfterHangUp(HttpRequest request)
{
    co_await qCoro(request.hangUp.get(), &StopSignal::raised);
    s_hungUpSeen = true;
    co_return HttpResponse();
}

// A server on a free port with the test routes, and a client connected to it.
class EchoConnection
{
public:
    EchoConnection()
    {
        ensureApplication();
        m_server.route(QStringLiteral("/echo"), echoAfterDelay);
        m_server.route(QStringLiteral("/fail"), failWithDetail);
        m_server.route(QStringLiteral("/until-hang-up"), answerAfterHangUp);
        auto *listener = new QTcpServer(&m_server);
        if (!listener->listen(QHostAddress::LocalHost))
            return;
        m_server.bind(listener);
        m_client.connectToHost(QHostAddress::LocalHost, listener->serverPort());
        m_client.waitForConnected(5000);
    }

    [[nodiscard]] bool connected() const { return m_client.state() == QAbstractSocket::ConnectedState; }
    void hangUp() { m_client.abort(); }

    // Sends the bytes and collects what comes back until `done` holds or the wait ends.
    QByteArray exchange(const QByteArray &bytes, const std::function<bool(const QByteArray &)> &done,
                        std::chrono::milliseconds wait)
    {
        m_client.write(bytes);
        QByteArray received;
        QEventLoop loop;
        QObject::connect(&m_client, &QTcpSocket::readyRead, &loop, [&] {
            received += m_client.readAll();
            if (done(received))
                loop.quit();
        });
        QTimer::singleShot(wait, &loop, &QEventLoop::quit);
        loop.exec();
        return received;
    }

private:
    HttpServer m_server;
    QTcpSocket m_client;
};

} // namespace

TEST(HttpServerOrder, PipelinedAnswersLeaveInRequestOrder)
{
    EchoConnection connection;
    ASSERT_TRUE(connection.connected());
    // The first request is the slow one: its answer must still come first.
    const QByteArray received = connection.exchange(
        "GET /echo/first?delay=300 HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /echo/second?delay=0 HTTP/1.1\r\nHost: x\r\n\r\n",
        [](const QByteArray &bytes) { return bytes.contains("/echo/first") && bytes.contains("/echo/second"); }, 10s);

    ASSERT_TRUE(received.contains("/echo/second")) << received.toStdString();
    EXPECT_LT(received.indexOf("/echo/first"), received.indexOf("/echo/second"));
}

TEST(HttpServerOrder, ALongPipelinedBurstIsAnsweredWholeAndInOrder)
{
    EchoConnection connection;
    ASSERT_TRUE(connection.connected());
    // Far more requests than are handled at once, answered without waiting: reading must resume as answers
    // leave, without nesting one call per request.
    constexpr int kRequests = 5000;
    QByteArray burst;
    for (int i = 0; i < kRequests; ++i)
        burst += "GET /echo/" + QByteArray::number(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    const QByteArray last = "/echo/" + QByteArray::number(kRequests - 1);
    const QByteArray received = connection.exchange(
        burst, [&last](const QByteArray &bytes) { return bytes.endsWith(last); }, 20s);

    EXPECT_EQ(received.count("HTTP/1.1 200 OK"), kRequests);
    qsizetype position = 0;
    for (int i = 0; i < kRequests; i += 500) {
        const qsizetype found = received.indexOf("\r\n\r\n/echo/" + QByteArray::number(i) + "HTTP", position);
        ASSERT_GE(found, position) << "answer " << i << " out of order";
        position = found;
    }
}

TEST(HttpServer, AFailingHandlerAnswers500WithoutItsDetail)
{
    EchoConnection connection;
    ASSERT_TRUE(connection.connected());
    const QByteArray received = connection.exchange(
        "GET /fail HTTP/1.1\r\nHost: x\r\n\r\n", [](const QByteArray &bytes) { return bytes.endsWith("}"); }, 5s);
    EXPECT_TRUE(received.startsWith("HTTP/1.1 500 ")) << received.toStdString();
    EXPECT_TRUE(received.contains("Internal server error"));
    EXPECT_FALSE(received.contains("10.1.2.3"));
    EXPECT_FALSE(received.contains("password"));
}

TEST(HttpServer, AClientLeavingBeforeItsAnswerRaisesTheRequestsHangUp)
{
    s_hungUpSeen = false;
    EchoConnection connection;
    ASSERT_TRUE(connection.connected());
    connection.exchange(
        "GET /until-hang-up HTTP/1.1\r\nHost: x\r\n\r\n", [](const QByteArray &) { return true; }, 200ms);
    EXPECT_FALSE(s_hungUpSeen);
    connection.hangUp();
    QEventLoop loop;
    QTimer::singleShot(2s, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (s_hungUpSeen)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    EXPECT_TRUE(s_hungUpSeen);
}

#include "http/http_server.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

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

// A server on a free port with the echo route, and a client connected to it.
class EchoConnection
{
public:
    EchoConnection()
    {
        ensureApplication();
        m_server.route(QStringLiteral("/echo"), echoAfterDelay);
        auto *listener = new QTcpServer(&m_server);
        if (!listener->listen(QHostAddress::LocalHost))
            return;
        m_server.bind(listener);
        m_client.connectToHost(QHostAddress::LocalHost, listener->serverPort());
        m_client.waitForConnected(5000);
    }

    [[nodiscard]] bool connected() const { return m_client.state() == QAbstractSocket::ConnectedState; }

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
    const QByteArray received =
        connection.exchange(burst, [&last](const QByteArray &bytes) { return bytes.endsWith(last); }, 20s);

    EXPECT_EQ(received.count("HTTP/1.1 200 OK"), kRequests);
    qsizetype position = 0;
    for (int i = 0; i < kRequests; i += 500) {
        const qsizetype found = received.indexOf("\r\n\r\n/echo/" + QByteArray::number(i) + "HTTP", position);
        ASSERT_GE(found, position) << "answer " << i << " out of order";
        position = found;
    }
}

#include "http/http_server.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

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

} // namespace

TEST(HttpServerOrder, PipelinedAnswersLeaveInRequestOrder)
{
    ensureApplication();
    HttpServer server;
    server.route(QStringLiteral("/echo"), echoAfterDelay);
    auto *listener = new QTcpServer(&server);
    ASSERT_TRUE(listener->listen(QHostAddress::LocalHost));
    server.bind(listener);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener->serverPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    // The first request is the slow one: its answer must still come first.
    client.write("GET /echo/first?delay=300 HTTP/1.1\r\nHost: x\r\n\r\n"
                 "GET /echo/second?delay=0 HTTP/1.1\r\nHost: x\r\n\r\n");

    QByteArray received;
    QEventLoop loop;
    QObject::connect(&client, &QTcpSocket::readyRead, &loop, [&] {
        received += client.readAll();
        if (received.contains("/echo/first") && received.contains("/echo/second"))
            loop.quit();
    });
    QTimer::singleShot(10s, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_TRUE(received.contains("/echo/second")) << received.toStdString();
    EXPECT_LT(received.indexOf("/echo/first"), received.indexOf("/echo/second"));
}

TEST(HttpServerOrder, ALongPipelinedBurstIsAnsweredWholeAndInOrder)
{
    ensureApplication();
    HttpServer server;
    server.route(QStringLiteral("/echo"), echoAfterDelay);
    auto *listener = new QTcpServer(&server);
    ASSERT_TRUE(listener->listen(QHostAddress::LocalHost));
    server.bind(listener);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener->serverPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    // Far more requests than are handled at once, answered without waiting: reading must resume as answers
    // leave, without nesting one call per request.
    constexpr int kRequests = 5000;
    QByteArray burst;
    for (int i = 0; i < kRequests; ++i)
        burst += "GET /echo/" + QByteArray::number(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    client.write(burst);

    QByteArray received;
    QEventLoop loop;
    const QByteArray last = "/echo/" + QByteArray::number(kRequests - 1);
    QObject::connect(&client, &QTcpSocket::readyRead, &loop, [&] {
        received += client.readAll();
        if (received.endsWith(last))
            loop.quit();
    });
    QTimer::singleShot(20s, &loop, &QEventLoop::quit);
    loop.exec();

    EXPECT_EQ(received.count("HTTP/1.1 200 OK"), kRequests);
    qsizetype position = 0;
    for (int i = 0; i < kRequests; i += 500) {
        const qsizetype found = received.indexOf("\r\n\r\n/echo/" + QByteArray::number(i) + "HTTP", position);
        ASSERT_GE(found, position) << "answer " << i << " out of order";
        position = found;
    }
}

#include "supabase/client.h"

#include <QTcpServer>
#include <QTcpSocket>

#include "run_task.h"

#include <gtest/gtest.h>

using namespace supabase;

namespace {

TEST(Transport, RefusedConnectionThrowsANetworkError)
{
    HttpTransport transport(std::chrono::seconds(5));
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:1/rest/v1/t"));
    try {
        (void)korvan::testing::runTask(transport.send(request));
        FAIL() << "a refused connection must throw";
    } catch (const NetworkException &error) {
        EXPECT_FALSE(error.timedOut());
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QLatin1String("127.0.0.1:1")));
    }
}

TEST(Transport, SilentServerEndsInATimeoutNotAHang)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> accepted; // kept open and silent
    QObject::connect(&server, &QTcpServer::newConnection, &server,
                     [&server, &accepted] { accepted.append(server.nextPendingConnection()); });
    Client client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())), QStringLiteral("key"),
                  ClientOptions{.requestTimeout = std::chrono::milliseconds(300)});
    try {
        (void)korvan::testing::runTask(client.from(QStringLiteral("t")).select().execute());
        FAIL() << "a silent server must time out";
    } catch (const NetworkException &error) {
        EXPECT_TRUE(error.timedOut());
    }
}

TEST(ClientHeaders, KeyIsTheBearerUntilSignedIn)
{
    Client client(QUrl(QStringLiteral("http://h:1")), QStringLiteral("pk"));
    const HeaderList headers = client.commonHeaders();
    EXPECT_EQ(headerValue(headers, "apikey"), "pk");
    EXPECT_EQ(headerValue(headers, "authorization"), "Bearer pk");
    EXPECT_FALSE(headerValue(headers, "X-Client-Info").isEmpty());
    EXPECT_EQ(client.serviceUrl(QStringLiteral("rest")).toString(), "http://h:1/rest/v1");
}

} // namespace

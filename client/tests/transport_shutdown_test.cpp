#include "supabase/client.h"

#include "process_threads.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

#include <gtest/gtest.h>

using namespace supabase;
using korvan::testing::threadsFallTo;
using korvan::testing::threadsOfThisProcess;

namespace {

// What a program closed while a card still waits for the backend leaves behind: a coroutine that will
// never be resumed, holding the client. The client's network thread must still end with the application,
// or a late event on it meets a Qt already torn down and the program crashes on its way out.
TEST(TransportShutdown, AClientStillAwaitedStopsItsNetworkThreadWithTheApplication)
{
    int argc = 1;
    char name[] = "korvan_client_shutdown_tests";
    char *argv[] = {name, nullptr};
    auto application = std::make_unique<QCoreApplication>(argc, argv);
    const qsizetype threadsBefore = threadsOfThisProcess();

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    auto client = std::make_shared<Client>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())),
                                           QStringLiteral("key"));
    auto waiting = [](std::shared_ptr<Client> held) -> QCoro::Task<> {
        (void)co_await held->from(QStringLiteral("t")).select().execute();
    };
    // Neither the task nor its coroutine are ever finished: that is the case under test.
    new QCoro::Task<>(waiting(client));
    client.reset();
    ASSERT_TRUE(QTest::qWaitFor([&server] { return server.hasPendingConnections(); }, 5000));
    std::unique_ptr<QTcpSocket> silent(server.nextPendingConnection());
    EXPECT_GT(threadsOfThisProcess(), threadsBefore);

    application.reset();
    EXPECT_TRUE(threadsFallTo(threadsBefore));
}

} // namespace

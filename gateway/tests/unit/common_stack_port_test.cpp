/*
 * Checks how a gateway whose port is taken moves to another one, and how that move reaches its
 * settings and its stack.env. The rewriting of the text is tested alone through movedGatewayPort.
 * The two listening tests occupy a real loopback port with one QTcpServer, then let
 * listenOnGatewayPort try the same port with a second one. stackEnvOf builds both the file on disk
 * and the text expected afterwards, so a comparison also notices a change to a line that should
 * have stayed.
 */
#include "common/stack_port.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvan::gateway;

namespace {

QByteArray stackEnvOf(quint16 port, const QByteArray &url)
{
    return "KORVAN_PG_PORT=54329\nKORVAN_GATEWAY_PORT=" + QByteArray::number(port) + "\nSUPABASE_URL=" + url +
           "\nSUPABASE_PUBLISHABLE_KEY=key\n";
}

QByteArray loopback(quint16 port)
{
    return "http://127.0.0.1:" + QByteArray::number(port);
}

// A stack folder whose stack.env names `port`, and the gateway's settings read from it.
struct StackFolder
{
    QTemporaryDir dir;
    GatewayConfig config;

    explicit StackFolder(quint16 port)
    {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("stack.env")));
        if (file.open(QIODevice::WriteOnly))
            file.write(stackEnvOf(port, loopback(port)));
        config.stackDir = dir.path();
        config.port = port;
        config.pgPort = 54329;
        config.publicUrl = QString::fromUtf8(loopback(port));
    }

    [[nodiscard]] QByteArray stackEnv() const
    {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("stack.env")));
        // An unreadable file gives an empty array, which never equals the expected text, so the
        // comparison fails.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST(StackPort, AMovedGatewayChangesItsPortLineAndItsLoopbackAddressOnly)
{
    struct Case
    {
        const char *name;
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"the stack's own address follows the port", stackEnvOf(54321, loopback(54321)),
         stackEnvOf(54323, loopback(54323))},
        {"an address of the user's choosing is kept", stackEnvOf(54321, "http://shop.lan:54321"),
         stackEnvOf(54323, "http://shop.lan:54321")},
        {"another port's address is kept", stackEnvOf(54321, loopback(54322)), stackEnvOf(54323, loopback(54322))},
        {"limits and keys stay", "KORVAN_REST_MAX_FILTERS=10\nKORVAN_GATEWAY_PORT=54321\n",
         "KORVAN_REST_MAX_FILTERS=10\nKORVAN_GATEWAY_PORT=54323\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(movedGatewayPort(c.before, 54321, 54323), c.after) << c.name;
}

TEST(StackPort, ATakenStackPortMovesToTheNextFreeOneSkippingTheDatabaseAndIsWrittenBack)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    StackFolder stack(other.serverPort());
    // Only the setting changes; the file still says 54329, and the last check expects that line
    // untouched.
    stack.config.pgPort = other.serverPort() + 1;

    QTcpServer gateway;
    ASSERT_EQ(listenOnGatewayPort(gateway, stack.config), QString());

    ASSERT_TRUE(gateway.isListening());
    // With 40000 taken and 40001 the database's, the answer is 40002 or higher, as another process
    // may hold 40002.
    EXPECT_GT(gateway.serverPort(), other.serverPort() + 1);
    EXPECT_EQ(stack.config.port, gateway.serverPort());
    EXPECT_EQ(stack.config.publicUrl.toUtf8(), loopback(gateway.serverPort()));
    EXPECT_EQ(stack.stackEnv(), stackEnvOf(gateway.serverPort(), loopback(gateway.serverPort())));
}

TEST(StackPort, APortGivenInTheEnvironmentIsUsedAsGivenOrNotAtAll)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    StackFolder stack(other.serverPort());
    stack.config.stackOwnsPort = false;

    QTcpServer gateway;
    const QString problem = listenOnGatewayPort(gateway, stack.config);

    EXPECT_TRUE(problem.startsWith(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(other.serverPort())))
        << problem.toStdString();
    EXPECT_FALSE(gateway.isListening());
    EXPECT_EQ(stack.config.port, other.serverPort());
    EXPECT_EQ(stack.stackEnv(), stackEnvOf(other.serverPort(), loopback(other.serverPort())));
}

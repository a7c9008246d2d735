#pragma once

#include "run_task.h"
#include "supabase/client.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace supabase::test_support {

// Connection facts of the running local stack.
struct StackFacts
{
    QUrl url;
    QString publishableKey;
    QString serviceKey;
    QString stackDir;
};

// Reads stack.env / secrets.env from $KORVAN_STACK_DIR (else <repo>/.stack-test, else <repo>/.stack)
// and checks /health. nullopt with the reason when the stack cannot be used.
[[nodiscard]] std::optional<StackFacts> findStack(QString *why);

// A loopback TCP relay in front of the gateway, so a test can cut every connection (as a gateway
// restart does) or swallow traffic (a half-dead link) without touching the shared gateway.
class TcpRelay final : public QObject
{
public:
    TcpRelay(QString upstreamHost, quint16 upstreamPort);

    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    void dropAll();
    void setSwallowing(bool swallowing) { m_swallowing = swallowing; }

private:
    void accept();

    QTcpServer m_server;
    QString m_host;
    quint16 m_upstreamPort = 0;
    bool m_swallowing = false;
    QList<QPair<QTcpSocket *, QTcpSocket *>> m_pairs;
};

class StackTest : public ::testing::Test
{
protected:
    void SetUp() override;

    [[nodiscard]] std::unique_ptr<Client> newClient(ClientOptions options = {}, std::optional<QUrl> url = std::nullopt) const;
    // Signs a fresh user up (the local stack confirms at once) and leaves the client signed in.
    Session signUpNewUser(Client &client, QString *email = nullptr) const;
    [[nodiscard]] static QString password() { return QStringLiteral("Client-test-pw-1"); }

    StackFacts m_stack;
    QString m_runId; // unique per test; rows and objects of this test carry it
};

} // namespace supabase::test_support

#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace supabase::test_support {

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

} // namespace supabase::test_support

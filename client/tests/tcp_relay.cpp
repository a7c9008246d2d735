/*
 * Relays TCP between loopback clients and one upstream host. Each accepted socket is paired with
 * an outgoing one, and signal handlers copy bytes and pass on closes, so an event loop must be
 * running. Swallowing discards traffic both ways but keeps the connections open.
 */
#include "tcp_relay.h"

namespace supabase::test_support {

TcpRelay::TcpRelay(QString upstreamHost, quint16 upstreamPort)
    : m_host(std::move(upstreamHost)), m_upstreamPort(upstreamPort)
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
}

void TcpRelay::accept()
{
    while (QTcpSocket *inner = m_server.nextPendingConnection()) {
        auto *outer = new QTcpSocket(this);
        inner->setParent(this);
        outer->connectToHost(m_host, m_upstreamPort);
        m_pairs.emplaceBack(inner, outer);
        // Client bytes wait in the inner socket's buffer until the upstream link is up.
        auto forward = [this, inner, outer] {
            if (outer->state() != QAbstractSocket::ConnectedState)
                return;
            // Reading comes before the swallowing check, so swallowed bytes are not delivered
            // later.
            const QByteArray data = inner->readAll();
            if (!m_swallowing)
                outer->write(data);
        };
        connect(outer, &QTcpSocket::connected, this, forward);
        connect(inner, &QTcpSocket::readyRead, this, forward);
        connect(outer, &QTcpSocket::readyRead, this, [this, inner, outer] {
            const QByteArray data = outer->readAll();
            if (!m_swallowing)
                inner->write(data);
        });
        // disconnectFromHost sends pending writes first, so the last bytes still reach the other
        // side.
        connect(inner, &QTcpSocket::disconnected, this, [outer] { outer->disconnectFromHost(); });
        connect(outer, &QTcpSocket::disconnected, this, [inner] { inner->disconnectFromHost(); });
    }
}

void TcpRelay::dropAll()
{
    for (const auto &[inner, outer] : std::as_const(m_pairs)) {
        inner->abort();
        outer->abort();
    }
    // The server keeps listening, so clients can reconnect and form new pairs.
    m_pairs.clear();
}

} // namespace supabase::test_support

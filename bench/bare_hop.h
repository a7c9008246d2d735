#pragma once

#include <QByteArray>

#include <sys/types.h>

// A loopback server that answers every request at once with the same bytes, from a process of its own per
// connection: what one more hop between processes costs when nothing at all is done on its far side. Each
// request must reach it in one piece, as a small request sent in one call does on loopback.
class BareHopServer final
{
public:
    explicit BareHopServer(QByteArray answer);
    // Stops taking connections; each connection's process ends when its client closes.
    ~BareHopServer();
    BareHopServer(const BareHopServer &) = delete;
    BareHopServer &operator=(const BareHopServer &) = delete;

    // 0 when the server could not start.
    [[nodiscard]] quint16 port() const { return m_port; }

private:
    pid_t m_acceptor = -1;
    quint16 m_port = 0;
};

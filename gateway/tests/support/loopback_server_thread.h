#pragma once

#include <QTcpServer>
#include <QThread>

#include <functional>

class QTcpSocket;

namespace korvan::gateway::testing {

// Runs a fake outside service's server on the loopback interface on a thread of its own, since the test's
// own thread blocks in its requests to the gateway that calls the service. Every accepted socket is handed
// to `accepted` on that thread; stopping closes the server and its sockets before the thread ends.
class LoopbackServerThread final
{
public:
    LoopbackServerThread(QTcpServer &server, std::function<void(QTcpSocket *)> accepted);
    ~LoopbackServerThread();
    LoopbackServerThread(const LoopbackServerThread &) = delete;
    LoopbackServerThread &operator=(const LoopbackServerThread &) = delete;

    [[nodiscard]] quint16 port() const { return m_port; }

private:
    QTcpServer &m_server;
    QThread m_thread;
    quint16 m_port = 0;
};

} // namespace korvan::gateway::testing

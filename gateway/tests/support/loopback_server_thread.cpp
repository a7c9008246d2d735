/*
 * Moves the caller's server to a thread of its own, where it listens on a free loopback port and
 * passes on its accepted sockets. The server must have no parent, or it cannot change threads, and
 * must outlive this object.
 */
#include "loopback_server_thread.h"

#include <QTcpSocket>

namespace korvan::gateway::testing {

LoopbackServerThread::LoopbackServerThread(QTcpServer &server, std::function<void(QTcpSocket *)> accepted)
    : m_server(server)
{
    m_server.moveToThread(&m_thread);
    m_thread.start();
    // Blocks until the new thread's event loop has run this, so port() is set once the constructor
    // returns.
    QMetaObject::invokeMethod(
        &m_server,
        [this, accepted = std::move(accepted)] {
            m_server.listen(QHostAddress::LocalHost);
            m_port = m_server.serverPort();
            QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, accepted] {
                while (QTcpSocket *socket = m_server.nextPendingConnection())
                    accepted(socket);
            });
        },
        Qt::BlockingQueuedConnection);
}

LoopbackServerThread::~LoopbackServerThread()
{
    // Sockets must be deleted on the thread they live on, so this runs before quit ends its event
    // loop.
    QMetaObject::invokeMethod(
        &m_server,
        [this] {
            m_server.close();
            // Direct children only: a TLS socket owns a plain socket of its own.
            qDeleteAll(m_server.findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly));
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

} // namespace korvan::gateway::testing

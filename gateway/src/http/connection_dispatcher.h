#pragma once

#include "http/connection_limiter.h"
#include "http/http_limits.h"

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QWebSocketServer>

class QWebSocket;

namespace korvan::gateway {

class HttpServer;

// Accepts every connection on the listening thread and decides where it is served from its first request
// head, read without consuming it: a websocket upgrade stays here with the realtime hub, every other
// connection goes, in turn, to one of the serving threads. The per-address cap and the time-out for that
// first head apply before anything else is done for the client.
class ConnectionDispatcher final : public QTcpServer
{
    Q_OBJECT
public:
    explicit ConnectionDispatcher(const HttpLimits &limits, QObject *parent = nullptr);

    // The server lives on its own thread; its connections are handed to it there.
    void addWorker(HttpServer *server);

Q_SIGNALS:
    // Ownership of the socket passes to the receiver.
    void webSocketOpened(QWebSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void dispatch(qintptr descriptor, std::shared_ptr<ConnectionLimiter::Ticket> ticket, bool realtime);
    void openWebSocket(qintptr descriptor, std::shared_ptr<ConnectionLimiter::Ticket> ticket);

    HttpLimits m_limits;
    ConnectionLimiter m_limiter;
    QWebSocketServer m_webSockets;
    QList<QPointer<HttpServer>> m_workers;
    qsizetype m_nextWorker = 0;
};

} // namespace korvan::gateway

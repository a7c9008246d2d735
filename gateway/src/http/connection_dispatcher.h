#pragma once

#include "http/connection_limiter.h"
#include "http/http_limits.h"
#include "http/http_message.h"

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QWebSocketServer>

#include <functional>
#include <optional>

class QTcpSocket;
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
    // The answer to a websocket upgrade that must not go on, decided from its request target as sent (path and
    // query); nothing lets the handshake proceed.
    using UpgradeCheck = std::function<std::optional<HttpResponse>(QByteArrayView target)>;

    explicit ConnectionDispatcher(const HttpLimits &limits, QObject *parent = nullptr);

    // The server lives on its own thread; its connections are handed to it there.
    void addWorker(HttpServer *server);
    void setUpgradeCheck(UpgradeCheck check);

Q_SIGNALS:
    // Ownership of the socket passes to the receiver. The connection it runs over comes with it, for writing
    // messages straight to it; it lives as long as the websocket.
    void webSocketOpened(QWebSocket *socket, QTcpSocket *connection);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void dispatch(qintptr descriptor, std::shared_ptr<ConnectionLimiter::Ticket> ticket, bool realtime,
                  const QByteArray &head);
    void openWebSocket(qintptr descriptor, std::shared_ptr<ConnectionLimiter::Ticket> ticket);
    // The connection a websocket was opened over, taken from those still in their handshake.
    [[nodiscard]] QTcpSocket *takeUpgradedConnection(const QWebSocket &socket);

    HttpLimits m_limits;
    ConnectionLimiter m_limiter;
    QWebSocketServer m_webSockets;
    UpgradeCheck m_upgradeCheck;
    QList<QPointer<HttpServer>> m_workers;
    QList<QPointer<QTcpSocket>> m_upgrading;
    qsizetype m_nextWorker = 0;
};

} // namespace korvan::gateway

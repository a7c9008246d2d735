#pragma once

#include "gateway_context.h"
#include "realtime/channel_token.h"
#include "realtime/table_catalog.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <memory>

class QWebSocket;

namespace korvan::gateway {
class HttpServer;
}

namespace korvan::gateway::realtime {

class RealtimeSession;

// The realtime service: accepts the websocket connections, keeps the one database connection that listens for
// row changes, and fans changes and broadcasts out to the joined channels.
class RealtimeHub final : public QObject
{
    Q_OBJECT
public:
    explicit RealtimeHub(GatewayContext &context, QObject *parent = nullptr);
    ~RealtimeHub() override;

    // Takes ownership of the socket; refuses it unless it asks for the realtime path with a project key.
    void accept(QWebSocket *socket);

    [[nodiscard]] const GatewayConfig &config() const { return m_context.config; }
    [[nodiscard]] PgPool &pool() { return *m_context.pool; }
    [[nodiscard]] TableCatalog &catalog() { return m_catalog; }

    // Hands a broadcast to every channel of the topic that may receive it, the sender's only when it asked to.
    void broadcast(const RealtimeSession *sender, const QString &topic, const QJsonObject &payload, bool toSender);

private:
    void listen();
    void enqueueChange(const QByteArray &payload);
    QCoro::Task<> drainChanges();
    QCoro::Task<> deliver(TableChange change);

    GatewayContext &m_context;
    TableCatalog m_catalog;
    std::unique_ptr<PgConnection> m_listener;
    QTimer m_listenerWatch;
    std::deque<TableChange> m_pending;
    bool m_draining = false;
    QList<QPointer<RealtimeSession>> m_sessions;
};

// Mounts /realtime/v1/websocket: every connection the HTTP server upgrades comes here.
void installRealtime(HttpServer &server, GatewayContext &context);

} // namespace korvan::gateway::realtime

#pragma once

#include "gateway_context.h"
#include "realtime/change_frames.h"
#include "realtime/channel_config.h"
#include "realtime/channel_token.h"
#include "realtime/company_readers.h"
#include "realtime/phoenix_message.h"
#include "realtime/table_catalog.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QTcpSocket;
class QWebSocket;

namespace korvan::gateway {
class ConnectionDispatcher;
}

namespace korvan::gateway::realtime {

class RealtimeSession;
struct RealtimeChannel;

// The realtime service: accepts the websocket connections, keeps the one database connection that listens for
// row changes, and fans changes and broadcasts out to the joined channels.
class RealtimeHub final : public QObject
{
    Q_OBJECT
public:
    explicit RealtimeHub(GatewayContext &context, QObject *parent = nullptr);
    ~RealtimeHub() override;

    // Takes ownership of the socket; refuses it unless it asks for the realtime path with a project key. The
    // connection is the one the socket runs over.
    void accept(QWebSocket *socket, QTcpSocket *connection);

    [[nodiscard]] const GatewayConfig &config() const { return m_context.config; }
    [[nodiscard]] PgPool &pool() { return *m_context.pool; }
    [[nodiscard]] GatewayContext &context() { return m_context; }
    [[nodiscard]] TableCatalog &catalog() { return m_catalog; }

    // Hands a broadcast to every channel of the topic, of the sender's privacy, that may receive it; the sender's
    // own only when it asked to.
    void broadcast(const RealtimeSession *sender, const PhoenixMessage &message, bool isPrivate, bool toSender);
    // Presence of a topic's channels of one privacy: what they track now, and a change sent to all of them.
    [[nodiscard]] QJsonObject presenceState(const QString &topic, bool isPrivate) const;
    void presenceChanged(const QString &topic, bool isPrivate, const QJsonObject &diff);

private:
    // A joined channel that follows the changed table, with the bindings that cover the change.
    struct ChangeTarget
    {
        QPointer<RealtimeSession> session;
        QString topic;
        QJsonValue joinRef;
        QList<ChangeBinding> bindings;
    };
    // Subscribers with the same identity see the same rows: one check answers for all of them.
    struct SubscriberGroup
    {
        DbIdentity identity;
        QUuid account; // the signed-in user the identity names; null for the other roles
        QList<ChangeFilter> filters;
        QList<ChangeTarget> targets;
    };

    // Calls back with each joined channel of the topic and privacy: broadcasts and presence reach only those.
    void forEachChannel(const QString &topic, bool isPrivate,
                        const std::function<void(RealtimeSession &, const RealtimeChannel &)> &visit) const;
    QCoro::Task<> listen();
    // Closes the channels whose token's session was signed out or revoked since they joined.
    QCoro::Task<> closeChannelsOfEndedSessions();
    void enqueueChange(const QByteArray &payload);
    QCoro::Task<> drainChanges();
    QCoro::Task<> deliver(TableChange change);
    // The signed-in subscribers of a table that only the company members' rule opens see a row alike when they are
    // members of its company: one question tells which of them are, and one check as one of them answers for all
    // of them. Returns the groups still to be checked one by one.
    QCoro::Task<std::vector<SubscriberGroup>> checkCompanyReaders(const TableInfo &table, const TableChange &change,
                                                                  std::vector<SubscriberGroup> groups,
                                                                  ChangeFrames &frames);
    // The change checked once, as the member, for the filters; nothing when the check could not run.
    QCoro::Task<std::vector<PgResult>> checkAsMember(const TableInfo &table, const TableChange &change,
                                                     DbIdentity member, QList<ChangeFilter> filters);
    // Checks the groups' visibility of the change on one connection and pushes it to those that may see it.
    QCoro::Task<> check(const TableInfo &table, const TableChange &change, std::span<const SubscriberGroup> groups,
                        ChangeFrames &frames);
    [[nodiscard]] std::vector<SubscriberGroup> subscribersOf(const TableChange &change) const;
    // The groups of one role as one, with all their filters: for a change no policy decides.
    [[nodiscard]] static std::vector<SubscriberGroup> mergedByRole(std::vector<SubscriberGroup> groups);
    // Sends the change to the group's channels whose bindings match; `filters` are those the check answered for,
    // in its columns' order.
    static void push(const SubscriberGroup &group, const QList<ChangeFilter> &filters, const PgResult &check,
                     ChangeFrames &frames);

    GatewayContext &m_context;
    TableCatalog m_catalog;
    std::unique_ptr<PgConnection> m_listener;
    bool m_connecting = false;
    QTimer m_listenerWatch;
    QTimer m_sessionWatch;
    bool m_checkingSessions = false;
    std::deque<TableChange> m_pending;
    bool m_draining = false;
    QList<QPointer<RealtimeSession>> m_sessions;
    KnownMembers m_knownMembers;
};

// Mounts /realtime/v1/websocket: every websocket the dispatcher opens comes here. Lives on the listening thread.
void installRealtime(ConnectionDispatcher &dispatcher, GatewayContext &context);

} // namespace korvan::gateway::realtime

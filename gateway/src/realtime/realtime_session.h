#pragma once

#include "realtime/channel_config.h"
#include "realtime/channel_token.h"
#include "realtime/phoenix_codec.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>

class QTcpSocket;
class QWebSocket;

namespace korvan::gateway::realtime {

class RealtimeHub;

// A joined topic of one connection.
struct RealtimeChannel
{
    QString topic;
    QJsonValue joinRef;
    ChannelIdentity identity;
    QList<ChangeBinding> bindings;
    bool broadcastSelf = false;
    bool broadcastAck = false;
    // Private and public channels of the same name are apart: a broadcast reaches only channels like its sender's.
    bool isPrivate = false;
    bool broadcastAllowed = false;
    // Presence goes with broadcasting: a channel that may not broadcast neither tracks nor hears presence.
    bool presenceEnabled = false;
    QString presenceKey;
    QJsonObject presenceMeta; // what the channel tracks; empty while it tracks nothing

    [[nodiscard]] bool hearsPresence() const { return presenceEnabled && broadcastAllowed; }
};

// One websocket connection speaking Phoenix channels in the version its codec reads and writes. Frames are handled one after another in arrival
// order, as a Phoenix socket does, so a broadcast sent right after a join finds the channel joined.
class RealtimeSession final : public QObject
{
    Q_OBJECT
public:
    // Takes ownership of the socket; the connection is the one it runs over, where the messages are written.
    RealtimeSession(QWebSocket *socket, QTcpSocket *connection, const PhoenixCodec &codec,
                    ChannelIdentity socketIdentity, RealtimeHub &hub);
    ~RealtimeSession() override;

    [[nodiscard]] const std::map<QString, RealtimeChannel> &channels() const { return m_channels; }
    // Whether the channel joined with this ref is still joined.
    [[nodiscard]] bool isJoined(const QString &topic, const QJsonValue &joinRef) const;
    void send(const PhoenixMessage &message);
    // A frame already written in this connection's version, the same for many connections.
    void sendFrame(const WireFrame &frame);
    [[nodiscard]] const PhoenixCodec &codec() const { return m_codec; }
    // Closes every joined channel the test picks, telling the client why, as the hosted service does with a
    // channel whose token may no longer be used.
    void closeChannels(const std::function<bool(const RealtimeChannel &)> &picked, const QString &reason);

Q_SIGNALS:
    void finished();

private:
    void receive(const WireFrame &frame);
    QCoro::Task<> processInbox();
    QCoro::Task<> handle(PhoenixMessage message);
    QCoro::Task<> join(PhoenixMessage message);
    QCoro::Task<> updateToken(PhoenixMessage message);
    void leave(const PhoenixMessage &message);
    void relayBroadcast(const PhoenixMessage &message, const RealtimeChannel &channel);
    void updatePresence(const PhoenixMessage &message, RealtimeChannel &channel);
    // Tells the topic's other channels that what the channel tracked is gone; called once it left.
    void announceLeave(const RealtimeChannel &channel);
    void closeChannel(const QString &topic, const QString &reason);
    void closeExpiredChannels();
    void scheduleExpiryCheck();

    QWebSocket *m_socket;
    QPointer<QTcpSocket> m_connection;
    const PhoenixCodec &m_codec;
    RealtimeHub &m_hub;
    ChannelIdentity m_socketIdentity;
    std::map<QString, RealtimeChannel> m_channels;
    std::deque<PhoenixMessage> m_inbox;
    bool m_processing = false;
    QTimer m_idleTimer;
    QTimer m_expiryTimer;
};

} // namespace korvan::gateway::realtime

#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace supabase {

enum class ChannelStatus { idle, joining, subscribed, channelError, timedOut, closed };

[[nodiscard]] QString toString(ChannelStatus status);

// One postgres_changes binding of a channel. event is "*", "INSERT", "UPDATE" or "DELETE"; filter
// is one condition "col=op.value" (eq, neq, lt, lte, gt, gte, in), empty for none.
struct PostgresChangesFilter
{
    QString event = QStringLiteral("*");
    QString schema = QStringLiteral("public");
    QString table;
    QString filter;
    bool operator==(const PostgresChangesFilter &) const = default;
};

// One delivered change, with the wire's type/record/old_record renamed as clients know them.
struct PostgresChangePayload
{
    QString eventType; // INSERT, UPDATE, DELETE
    QString schema;
    QString table;
    QJsonObject newRecord;
    QJsonObject oldRecord; // primary key columns only for tables with row security
    QString commitTimestamp;
    QJsonValue errors;
    bool operator==(const PostgresChangePayload &) const = default;

    [[nodiscard]] static PostgresChangePayload fromWire(const QJsonObject &data);
};

struct ChannelConfig
{
    bool broadcastSelf = false;
    bool broadcastAck = false;
    QString presenceKey;
    bool isPrivate = false;
    bool operator==(const ChannelConfig &) const = default;
};

struct RealtimeOptions
{
    std::chrono::milliseconds heartbeatInterval{25000};
    std::chrono::milliseconds pushTimeout{10000}; // join, leave and acknowledged broadcasts
    QList<std::chrono::milliseconds> reconnectDelays{std::chrono::seconds(1), std::chrono::seconds(2),
                                                     std::chrono::seconds(5), std::chrono::seconds(10)};
};

// Pure wire helpers (Phoenix protocol 1.0.0 frames).
namespace realtime {

struct Frame
{
    QString topic;
    QString event;
    QJsonObject payload;
    QString ref;     // empty = null
    QString joinRef; // empty = null
    bool operator==(const Frame &) const = default;

    [[nodiscard]] QByteArray serialize() const;
    [[nodiscard]] static std::optional<Frame> parse(const QByteArray &text);
};

// <url>/realtime/v1/websocket?apikey=<key>&vsn=1.0.0 with http(s) swapped for ws(s).
[[nodiscard]] QUrl socketUrl(const QUrl &projectUrl, const QString &apiKey);

[[nodiscard]] QJsonObject joinPayload(const ChannelConfig &config, const QList<PostgresChangesFilter> &bindings,
                                      const QString &accessToken);

// Server ids of the bindings from an ok join reply, in request order; nullopt when the server echo
// does not match what was asked (which counts as a failed subscribe).
[[nodiscard]] std::optional<QList<qint64>> boundIds(const QList<PostgresChangesFilter> &requested,
                                                    const QJsonObject &replyResponse);

// Indexes of the bindings that a postgres_changes push is for: its server id is listed in the
// push's "ids" and its event is "*" or the change's type.
[[nodiscard]] QList<int> matchingBindings(const QList<PostgresChangesFilter> &bindings, const QList<qint64> &ids,
                                          const QJsonObject &pushPayload);

} // namespace realtime

class RealtimeClient;
class WebSocketConnection;

// A named channel ("realtime:<name>" on the wire). Created by RealtimeClient::channel; register
// callbacks, then subscribe(). The channel rejoins by itself after the socket reconnects.
class RealtimeChannel final : public QObject
{
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const PostgresChangePayload &)>;
    using BroadcastCallback = std::function<void(const QJsonObject &payload)>;

    [[nodiscard]] const QString &topic() const { return m_topic; }
    [[nodiscard]] ChannelStatus status() const { return m_status; }
    [[nodiscard]] const ChannelConfig &config() const { return m_config; }

    // Callbacks run only while context lives. Register before subscribe().
    void onPostgresChanges(const PostgresChangesFilter &binding, const QObject *context, ChangeCallback callback);
    // event "*" receives every broadcast; the callback gets the inner payload.
    void onBroadcast(const QString &event, const QObject *context, BroadcastCallback callback);

    // Starts joining (also connects the socket when needed). Progress arrives through statusChanged.
    void subscribe();
    // Sends a broadcast; with broadcastAck set it waits for the server's reply (throws on error/timeout).
    [[nodiscard]] QCoro::Task<> sendBroadcast(const QString &event, const QJsonObject &payload);
    // Leaves the topic; status becomes closed. May be left unawaited.
    QCoro::Task<> unsubscribe();

Q_SIGNALS:
    void statusChanged(supabase::ChannelStatus status, const QString &message);

private:
    friend class RealtimeClient;
    RealtimeChannel(RealtimeClient *client, QString topic, ChannelConfig config);

    struct ChangeBinding
    {
        PostgresChangesFilter filter;
        QPointer<const QObject> context;
        ChangeCallback callback;
    };
    struct BroadcastBinding
    {
        QString event;
        QPointer<const QObject> context;
        BroadcastCallback callback;
    };

    void rejoin();
    void onSocketLost();
    void handleFrame(const realtime::Frame &frame);
    void handleJoinReply(const QJsonObject &payload);
    void setStatus(ChannelStatus status, const QString &message = {});
    void pushAccessToken(const QString &token);

    RealtimeClient *m_client = nullptr;
    QString m_topic;
    ChannelConfig m_config;
    ChannelStatus m_status = ChannelStatus::idle;
    bool m_wanted = false; // subscribe() called and not left
    QString m_joinRef;
    QList<ChangeBinding> m_changes;
    QList<qint64> m_serverIds;
    QList<BroadcastBinding> m_broadcasts;
    QTimer m_joinTimer;
};

// The one socket of a client, its heartbeat, reconnection and the routing of frames to channels.
class RealtimeClient final : public QObject
{
    Q_OBJECT
public:
    RealtimeClient(QUrl projectUrl, QString apiKey, RealtimeOptions options = {}, QObject *parent = nullptr);
    ~RealtimeClient() override;

    // A new channel for topic "realtime:<name>"; owned by this client until removed.
    [[nodiscard]] RealtimeChannel *channel(const QString &name, const ChannelConfig &config = {});
    // Leaves (when joined) and deletes the channel; the socket closes when no channel is left.
    // May be left unawaited.
    QCoro::Task<> removeChannel(RealtimeChannel *channel);
    [[nodiscard]] QList<RealtimeChannel *> channels() const;
    // "<base>:<n>" with n counting per client, so two streams of one table never share a topic.
    [[nodiscard]] QString uniqueName(const QString &base);

    // The token sent on join and pushed to joined channels when it changes (null = the api key).
    void setAuth(const QString &accessToken);
    [[nodiscard]] QString accessToken() const;

    [[nodiscard]] bool isConnected() const;
    void connectSocket();
    void disconnectSocket();

    // Every frame heard on a channel's topic: a read sent before one of them may predate what it announced.
    [[nodiscard]] quint64 framesHeard() const { return m_framesHeard; }

Q_SIGNALS:
    void connectedChanged(bool connected);
    // Every phx_reply as it arrives; lets callers await the reply to one of their pushes.
    void replyArrived(const QString &ref, const QJsonObject &payload);

private:
    friend class RealtimeChannel;

    QString push(const QString &topic, const QString &event, const QJsonObject &payload, const QString &joinRef = {});
    // Awaits the phx_reply for ref; throws RealtimeException on timeout or socket loss. Takes its
    // arguments by value: the channel whose topic it names may be gone when the wait ends.
    [[nodiscard]] QCoro::Task<QJsonObject> pushAndWait(QString topic, QString event, QJsonObject payload,
                                                       QString joinRef = {});
    void onTextMessage(const QByteArray &text);
    void onConnected();
    void onDisconnected();
    void sendHeartbeat();
    void scheduleReconnect();
    [[nodiscard]] QString nextRef();

    QUrl m_projectUrl;
    QString m_apiKey;
    QString m_accessToken;
    RealtimeOptions m_options;
    WebSocketConnection *m_socket = nullptr;
    QList<RealtimeChannel *> m_channels;
    QTimer m_heartbeatTimer;
    QTimer m_reconnectTimer;
    QString m_pendingHeartbeat;
    int m_reconnectAttempt = 0;
    bool m_wantConnection = false;
    quint64 m_ref = 0;
    quint64 m_nameCounter = 0;
    quint64 m_framesHeard = 0;
};

} // namespace supabase

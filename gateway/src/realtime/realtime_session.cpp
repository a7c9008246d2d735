/*
 * Serves one websocket client of the hub: decodes its frames, queues them and works through them
 * one at a time, with the joined channels kept in m_channels. A join verifies a token, asks the
 * database what the caller may do and checks the change bindings before the channel enters the
 * map; broadcasts and presence then go out through the hub. The handlers are coroutines that can
 * outlive the session, so after a wait they test a QPointer to it and look channels up afresh. One
 * timer closes idle sockets, another ends channels whose token has expired.
 */
#include "realtime/realtime_session.h"

#include "common/log_text.h"
#include "http/socket_send.h"
#include "realtime/presence.h"
#include "realtime/realtime_hub.h"
#include "realtime/table_change.h"
#include "realtime/websocket_frame.h"

#include <QDateTime>
#include <QPointer>
#include <QTcpSocket>
#include <QUuid>
#include <QWebSocket>

#include <exception>
#include <limits>

namespace korvan::gateway::realtime {

namespace {

// A socket that sends nothing, not even a heartbeat, for this long is gone.
constexpr int kIdleTimeoutMs = 60'000;
constexpr QLatin1String kTopicPrefix("realtime:");

// Cuts nine characters without checking that they are the prefix: "realtime:room" gives "room",
// and a bare "realtime:" gives an empty name, which join refuses. Channels enter the map only
// through join, which insists on the prefix, so the topic of a joined channel can be cut here.
QString channelName(const QString &topic)
{
    return topic.mid(kTopicPrefix.size());
}

// The hosted service's words for a topic the caller may not use, naming the topic without its prefix.
QString readRefused(const QString &topic)
{
    return QStringLiteral("Unauthorized: You do not have permissions to read from this Channel topic: %1")
        .arg(channelName(topic));
}

QJsonObject systemPayload(const QString &topic, const QString &extension, bool ok, const QString &message)
{
    return {{QStringLiteral("extension"), extension},
            {QStringLiteral("status"), ok ? QStringLiteral("ok") : QStringLiteral("error")},
            {QStringLiteral("message"), message},
            {QStringLiteral("channel"), channelName(topic)}};
}

// Asked of the database as the caller, so that a company's topic is decided by the caller's own membership.
QCoro::Task<bool> mayBroadcast(RealtimeHub &hub, DbIdentity identity, QString topic, bool isPrivate)
{
    std::vector<PgStatement> statements(1);
    statements[0].sql = QByteArrayLiteral("SELECT realtime.can_broadcast($1, $2)");
    statements[0].params.append(channelName(topic).toUtf8());
    statements[0].params.append(isPrivate ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
    const std::vector<PgResult> results =
        co_await runInTransaction(hub.pool(), std::move(identity), std::move(statements), TransactionEnd::Rollback);
    // Only a single row holding true counts as a yes. A failed query reads as a refusal, so a
    // database error does not open a private topic.
    co_return results.front().ok() && results.front().rowCount() == 1 && results.front().value(0, 0) == "t";
}

// Why a postgres_changes binding cannot deliver anything, or nothing when it can.
QCoro::Task<QString> bindingProblem(RealtimeHub &hub, ChangeBinding binding, DbIdentity identity)
{
    // An empty answer means the binding is fine. One that is already inactive keeps the error it
    // came with, and the database is not asked.
    if (!binding.isActive())
        co_return binding.error;
    // Without a table there are no columns to hold a filter against, so only an unfiltered binding
    // passes here.
    if (binding.table.isEmpty()) {
        if (binding.filter)
            co_return QStringLiteral("Error parsing `filter` params: a filter needs a table");
        co_return QString();
    }
    const std::optional<TableInfo> table = co_await hub.catalog().table(binding.schema, binding.table);
    if (!table) {
        co_return QStringLiteral("Unable to subscribe to changes with given parameters. Please check Realtime is "
                                 "enabled for the given connect parameters: [schema: %1, table: %2]")
            .arg(binding.schema, binding.table);
    }
    if (!binding.filter)
        co_return QString();
    if (!table->hasColumn(binding.filter->column))
        co_return QStringLiteral("Error parsing `filter` params: column %1 does not exist").arg(binding.filter->column);
    // The column is known to exist by now; whether the database accepts the filter as a whole is
    // found by running a statement built from it, as the caller and rolled back. The database's
    // own error text becomes part of the answer.
    std::vector<PgStatement> statements{filterCheckStatement(*table, *binding.filter)};
    const std::vector<PgResult> results =
        co_await runInTransaction(hub.pool(), std::move(identity), std::move(statements), TransactionEnd::Rollback);
    if (!results.front().ok())
        co_return QStringLiteral("Error parsing `filter` params: %1")
            .arg(QString::fromUtf8(results.front().error().message));
    co_return QString();
}

// The end of a channel names the join it ends, so that a client that already rejoined ignores it.
PhoenixMessage channelClosed(const QString &topic, const QJsonValue &joinRef)
{
    PhoenixMessage closed = phoenixPush(topic, QStringLiteral("phx_close"), {});
    closed.ref = joinRef;
    closed.joinRef = joinRef;
    return closed;
}

} // namespace

RealtimeSession::RealtimeSession(QWebSocket *socket, QTcpSocket *connection, const PhoenixCodec &codec,
                                 ChannelIdentity socketIdentity, RealtimeHub &hub)
    : QObject(&hub),
      m_socket(socket),
      m_connection(connection),
      m_codec(codec),
      m_hub(hub),
      m_socketIdentity(std::move(socketIdentity))
{
    // The socket becomes a child of the session, itself a child of the hub, so destroying either
    // takes the socket along.
    m_socket->setParent(this);
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(kIdleTimeoutMs);
    m_expiryTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { m_socket->close(QWebSocketProtocol::CloseCodeGoingAway); });
    connect(&m_expiryTimer, &QTimer::timeout, this, [this] { closeExpiredChannels(); });
    connect(m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { receive({text.toUtf8()}); });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &data) {
        receive({data, true});
    });
    // The map is emptied before the leaves are announced, so this session holds no joined channel
    // while the hub passes them on. deleteLater lets the signal finish first; a coroutine still
    // waiting at that point later finds its QPointer null and stops.
    connect(m_socket, &QWebSocket::disconnected, this, [this] {
        const std::map<QString, RealtimeChannel> channels = std::exchange(m_channels, {});
        for (const auto &[topic, channel] : channels)
            announceLeave(channel);
        Q_EMIT finished();
        deleteLater();
    });
    m_idleTimer.start();
}

RealtimeSession::~RealtimeSession() = default;

// The topic alone is not enough: a client may have left and joined it again in the meantime.
// Comparing the join reference as well tells the present join from an earlier one, so that what
// was prepared for the old join can be held back from the new.
bool RealtimeSession::isJoined(const QString &topic, const QJsonValue &joinRef) const
{
    const auto found = m_channels.find(topic);
    return found != m_channels.end() && found->second.joinRef == joinRef;
}

void RealtimeSession::send(const PhoenixMessage &message)
{
    if (!m_socket->isValid())
        return;
    // A message the codec cannot encode is dropped silently.
    if (const std::optional<WireFrame> frame = m_codec.encode(message))
        sendFrame(*frame);
}

void RealtimeSession::sendFrame(const WireFrame &frame)
{
    // Framed here and written straight to the connection: the websocket's own sending converts a text twice and
    // waits for the socket's next write notification, and a change goes to every connection of a shop in turn,
    // so what each costs adds to the wait of the last one.
    if (m_socket->isValid() && m_connection)
        sendNowOrQueue(*m_connection, serverWebSocketFrame(frame));
}

void RealtimeSession::receive(const WireFrame &frame)
{
    // Any frame proves the client alive, even one that does not decode, so the idle timer restarts
    // before decoding.
    m_idleTimer.start();
    std::optional<PhoenixMessage> message = m_codec.decode(frame);
    if (!message)
        return;
    m_inbox.push_back(std::move(*message));
    // A running loop picks up the new message itself. Starting a second one would let messages
    // overtake each other, for example a broadcast handled while its channel's join still waits
    // for the database, and answered as an unmatched topic.
    if (!m_processing)
        processInbox();
}

QCoro::Task<> RealtimeSession::processInbox()
{
    // The session may be destroyed while handle waits, so self is tested before any member is
    // touched again, m_processing included.
    QPointer<RealtimeSession> self(this);
    m_processing = true;
    while (self && !m_inbox.empty()) {
        // Taken out of the queue before the wait, because receive may append to the inbox
        // meanwhile.
        PhoenixMessage message = std::move(m_inbox.front());
        m_inbox.pop_front();
        co_await handle(std::move(message));
    }
    if (self)
        m_processing = false;
}

QCoro::Task<> RealtimeSession::handle(PhoenixMessage message)
{
    if (message.topic == u"phoenix") {
        send(message.event == u"heartbeat" ? phoenixReply(message, true)
                                           : phoenixErrorReply(message, QStringLiteral("unmatched topic")));
        co_return;
    }
    // Handled before the lookup below, since a topic being joined need not be in the map yet; the
    // events after it need a joined channel.
    if (message.event == u"phx_join") {
        QPointer<RealtimeSession> self(this);
        try {
            co_await join(message);
        } catch (const std::exception &error) {
            // What failed underneath (the database, as a rule) stays in the log.
            logFault("realtime join", error.what());
            if (self)
                send(phoenixErrorReply(message, QStringLiteral("join failed, try again")));
        }
        co_return;
    }
    const auto joined = m_channels.find(message.topic);
    if (joined == m_channels.end()) {
        send(phoenixErrorReply(message, QStringLiteral("unmatched topic")));
        co_return;
    }
    if (message.event == u"phx_leave")
        leave(message);
    else if (message.event == u"broadcast")
        relayBroadcast(message, joined->second);
    else if (message.event == u"presence")
        updatePresence(message, joined->second);
    else if (message.event == u"access_token")
        co_await updateToken(message);
    else if (!message.ref.isNull())
        send(phoenixReply(message, true)); // other extensions are accepted and ignored
}

QCoro::Task<> RealtimeSession::join(PhoenixMessage message)
{
    QPointer<RealtimeSession> self(this);
    if (!message.topic.startsWith(kTopicPrefix)) {
        send(phoenixErrorReply(message, QStringLiteral("unmatched topic")));
        co_return;
    }
    if (channelName(message.topic).isEmpty()) {
        send(phoenixErrorReply(message, QStringLiteral("TopicNameRequired")));
        co_return;
    }
    if (const std::optional<QString> refusal = joinHoldingNul(message.topic, message.payload)) {
        send(phoenixErrorReply(message, *refusal));
        co_return;
    }
    const ChannelConfig config = parseJoinPayload(message.payload);
    // The join's own token wins; without one, the channel runs on the token the socket was opened
    // with. The result holds either the identity or the text of the refusal.
    auto verified = co_await verifyOpenChannelToken(
        config.accessToken.isEmpty() ? m_socketIdentity.caller.token : config.accessToken, m_hub.context());
    if (!self)
        co_return;
    if (const auto *reason = std::get_if<QString>(&verified)) {
        send(phoenixErrorReply(message, *reason));
        co_return;
    }
    // The channel stays a local until every check is done, so nothing is delivered to a
    // half-checked join. A join that carries no join reference is known by its message reference
    // instead.
    RealtimeChannel channel{message.topic,
                            message.joinRef.isNull() ? message.ref : message.joinRef,
                            std::get<ChannelIdentity>(std::move(verified)),
                            config.changes,
                            config.broadcastSelf,
                            config.broadcastAck,
                            config.isPrivate};
    channel.presenceEnabled = config.presenceEnabled;
    // Without a key of its own a join tracks under one made up for it, so that two such joins stay apart.
    channel.presenceKey =
        config.presenceKey.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : config.presenceKey;
    const DbIdentity identity = channel.identity.database;
    channel.broadcastAllowed = co_await mayBroadcast(m_hub, identity, message.topic, channel.isPrivate);
    if (!self)
        co_return;
    // Only a private channel is refused outright. A public one is joined all the same, with
    // broadcastAllowed false, and its broadcasts are turned down later in relayBroadcast.
    if (channel.isPrivate && !channel.broadcastAllowed) {
        send(phoenixErrorReply(message, readRefused(message.topic)));
        co_return;
    }
    QStringList problems;
    // A faulty binding does not fail the join. With two bindings, one of them filtering on a
    // missing column, the reply is still ok and echoes both, and the system message after it has
    // status error and that one problem as its text.
    for (ChangeBinding &binding : channel.bindings) {
        binding.error = co_await bindingProblem(m_hub, binding, identity);
        if (!self)
            co_return;
        if (!binding.error.isEmpty())
            problems << binding.error;
    }
    QJsonArray echoes;
    for (const ChangeBinding &binding : channel.bindings)
        echoes.append(binding.echo());
    // Read now, because the channel is moved into the map before these answers are used.
    const bool followsChanges = !channel.bindings.isEmpty();
    const bool hearsPresence = channel.hearsPresence();
    const bool isPrivate = channel.isPrivate;
    // A second join of a topic replaces the first. The old channel is looked up only here, after
    // the last wait, and its presence is announced as left before the new one enters the map.
    // Nothing suspends from here to the end, so the reply and the pushes after it leave in this
    // order.
    if (const auto rejoined = m_channels.find(message.topic); rejoined != m_channels.end()) {
        const RealtimeChannel previous = std::move(rejoined->second);
        m_channels.erase(rejoined);
        announceLeave(previous);
    }
    m_channels.insert_or_assign(message.topic, std::move(channel));
    send(phoenixReply(message, true, QJsonObject{{QStringLiteral("postgres_changes"), echoes}}));
    if (followsChanges) {
        const QString text = problems.isEmpty() ? QStringLiteral("Subscribed to PostgreSQL") : problems.join(u"; ");
        send(phoenixPush(message.topic, QStringLiteral("system"),
                         systemPayload(message.topic, QStringLiteral("postgres_changes"), problems.isEmpty(), text)));
    }
    // The official client applies presence diffs only after it had the state, even an empty one.
    if (hearsPresence)
        send(phoenixPush(message.topic, QStringLiteral("presence_state"),
                         m_hub.presenceState(message.topic, isPrivate)));
    scheduleExpiryCheck();
}

QCoro::Task<> RealtimeSession::updateToken(PhoenixMessage message)
{
    QPointer<RealtimeSession> self(this);
    // A missing or non-text token becomes an empty one and is compared and verified like any
    // other.
    const QByteArray token = message.payload.value(QStringLiteral("access_token")).toString().toUtf8();
    // Clients repeat the token they already sent; only a new one needs checking.
    if (m_channels.at(message.topic).identity.caller.token == token)
        co_return;
    auto verified = co_await verifyOpenChannelToken(token, m_hub.context());
    if (!self)
        co_return;
    if (const auto *reason = std::get_if<QString>(&verified)) {
        closeChannel(message.topic, *reason);
        co_return;
    }
    ChannelIdentity identity = std::get<ChannelIdentity>(std::move(verified));
    const bool isPrivate = m_channels.at(message.topic).isPrivate;
    const bool allowed = co_await mayBroadcast(m_hub, identity.database, message.topic, isPrivate);
    if (!self)
        co_return;
    // The channel may have been closed during the wait, by the expiry timer for instance, so it is
    // looked up again.
    const auto joined = m_channels.find(message.topic);
    if (joined == m_channels.end())
        co_return;
    // A private channel whose new identity may no longer use the topic is closed, as at a refused join.
    if (isPrivate && !allowed) {
        closeChannel(message.topic, readRefused(message.topic));
        co_return;
    }
    RealtimeChannel &channel = joined->second;
    channel.identity = std::move(identity);
    // An identity that may no longer use the topic stops being present on it.
    if (!allowed && !channel.presenceMeta.isEmpty()) {
        // The copy keeps the tracked state for the announcement, while the channel itself is
        // already cleared and no longer counts as present.
        const RealtimeChannel untracked = channel;
        channel.presenceMeta = {};
        announceLeave(untracked);
    }
    channel.broadcastAllowed = allowed;
    // The new token brings its own expiry, which can move the next check either way.
    scheduleExpiryCheck();
}

void RealtimeSession::leave(const PhoenixMessage &message)
{
    // Moved out before erasing, since the join reference and the tracked presence are still needed
    // for the close message and the leave.
    const RealtimeChannel left = std::move(m_channels.at(message.topic));
    m_channels.erase(message.topic);
    send(phoenixReply(message, true));
    send(channelClosed(message.topic, left.joinRef));
    announceLeave(left);
    scheduleExpiryCheck();
}

void RealtimeSession::relayBroadcast(const PhoenixMessage &message, const RealtimeChannel &channel)
{
    if (!channel.broadcastAllowed) {
        // A sender that gave no reference expects no answer, so its refused broadcast is dropped
        // without a word.
        if (!message.ref.isNull()) {
            send(phoenixErrorReply(
                message, QStringLiteral("Unauthorized: You do not have permissions to write to this Channel topic: %1")
                             .arg(channelName(message.topic))));
        }
        return;
    }
    PhoenixMessage relayed = phoenixPush(message.topic, QStringLiteral("broadcast"), message.payload);
    // The raw payload travels along with the parsed one, so a payload held in that form is not
    // lost in the relay.
    relayed.rawPayload = message.rawPayload;
    m_hub.broadcast(this, relayed, channel.isPrivate, channel.broadcastSelf);
    if (channel.broadcastAck)
        send(phoenixReply(message, true));
}

void RealtimeSession::updatePresence(const PhoenixMessage &message, RealtimeChannel &channel)
{
    const QString kind = message.payload.value(QStringLiteral("event")).toString();
    if (!channel.hearsPresence() || (kind != u"track" && kind != u"untrack")) {
        if (!message.ref.isNull()) {
            send(phoenixErrorReply(
                message,
                channel.hearsPresence()
                    ? QStringLiteral("unknown presence event")
                    : QStringLiteral(
                          "Unauthorized: You do not have permissions to track presence on this Channel topic: %1")
                          .arg(channelName(message.topic))));
        }
        return;
    }
    // A track replaces what was tracked before: going from state A to state B yields one diff with
    // A among the leaves and B among the joins, under the same key. An untrack with nothing
    // tracked is answered ok but sends no diff.
    QList<TrackedPresence> leaves;
    if (!channel.presenceMeta.isEmpty())
        leaves.append({channel.presenceKey, channel.presenceMeta});
    QList<TrackedPresence> joins;
    channel.presenceMeta = {};
    if (kind == u"track") {
        channel.presenceMeta = presenceMeta(message.payload.value(QStringLiteral("payload")).toObject());
        joins.append({channel.presenceKey, channel.presenceMeta});
    }
    send(phoenixReply(message, true));
    if (!joins.isEmpty() || !leaves.isEmpty())
        m_hub.presenceChanged(message.topic, channel.isPrivate, presenceDiff(joins, leaves));
}

// Callers first take the channel out of the map or clear its tracked state there, and pass what
// they kept. A channel that tracked nothing leaves silently.
void RealtimeSession::announceLeave(const RealtimeChannel &channel)
{
    if (!channel.presenceMeta.isEmpty())
        m_hub.presenceChanged(channel.topic, channel.isPrivate,
                              presenceDiff({}, {{channel.presenceKey, channel.presenceMeta}}));
}

void RealtimeSession::closeChannel(const QString &topic, const QString &reason)
{
    const auto joined = m_channels.find(topic);
    if (joined == m_channels.end())
        return;
    // Built first, because the join reference is moved away with the channel on the next line. The
    // client gets the reason as a system message, then the close.
    const PhoenixMessage closed = channelClosed(topic, joined->second.joinRef);
    const RealtimeChannel left = std::move(joined->second);
    m_channels.erase(joined);
    announceLeave(left);
    send(phoenixPush(topic, QStringLiteral("system"), systemPayload(topic, QStringLiteral("system"), false, reason)));
    send(closed);
}

void RealtimeSession::closeChannels(const std::function<bool(const RealtimeChannel &)> &picked, const QString &reason)
{
    // Topics are collected first, since closeChannel erases from the map and would invalidate the
    // loop's iterator.
    QStringList closing;
    for (const auto &[topic, channel] : m_channels) {
        if (picked(channel))
            closing << topic;
    }
    for (const QString &topic : closing)
        closeChannel(topic, reason);
    // Also rearms the single-shot expiry timer after it fired, for the channels that remain.
    scheduleExpiryCheck();
}

void RealtimeSession::closeExpiredChannels()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    closeChannels([now](const RealtimeChannel &channel) { return channel.identity.expiresAt <= now; },
                  QStringLiteral("Token has expired"));
}

void RealtimeSession::scheduleExpiryCheck()
{
    // The maximum stands for no expiry to wait for, as when no channel is joined; the timer is
    // then stopped.
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const auto &[topic, channel] : m_channels)
        earliest = std::min(earliest, channel.identity.expiresAt);
    if (earliest == std::numeric_limits<qint64>::max()) {
        m_expiryTimer.stop();
        return;
    }
    // The clock is read in whole seconds, so one more second makes sure the expiry has been
    // reached when the timer fires: 60 seconds left gives 61,000 ms. An expiry already past is
    // clamped to zero and checked at once. A wait beyond the int range, about 24 days, is cut
    // short; that early check closes nothing and sets the timer again.
    const qint64 waitMs = (earliest - QDateTime::currentSecsSinceEpoch()) * 1000 + 1000;
    m_expiryTimer.start(int(std::clamp<qint64>(waitMs, 0, std::numeric_limits<int>::max())));
}

} // namespace korvan::gateway::realtime

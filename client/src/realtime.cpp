/*
 * Runs topic channels over one shared web socket, exchanging JSON frames that carry a topic,
 * event, payload, ref and join ref. Incoming text goes from the client's socket through the frame
 * parser to the channels whose topic matches, which turn it into status changes and callbacks.
 * Outgoing frames pass through the client's push, which hands out the refs that replies are
 * matched by. Subscribing while the socket is down records the wish and asks for a connection; the
 * join follows once it opens, and is repeated after a reconnect. The client holds the socket, refs
 * and token, while a channel holds its bindings and the server ids of its last join.
 */
#include "supabase/realtime.h"

#include "json_util.h"

#include "supabase/exceptions.h"
#include "web_socket_connection.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QTimer>
#include <QUrlQuery>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <utility>

namespace supabase {

QString toString(ChannelStatus status)
{
    switch (status) {
    case ChannelStatus::idle:
        return QStringLiteral("idle");
    case ChannelStatus::joining:
        return QStringLiteral("joining");
    case ChannelStatus::subscribed:
        return QStringLiteral("SUBSCRIBED");
    case ChannelStatus::channelError:
        return QStringLiteral("CHANNEL_ERROR");
    case ChannelStatus::timedOut:
        return QStringLiteral("TIMED_OUT");
    case ChannelStatus::closed:
        return QStringLiteral("CLOSED");
    }
    // Reached only by a value that no case above names; the caller then gets a null string.
    return {};
}

// Cannot fail: a missing or mistyped field becomes an empty string or an empty object, so a caller
// cannot tell an absent record from an empty one.
PostgresChangePayload PostgresChangePayload::fromWire(const QJsonObject &data)
{
    PostgresChangePayload payload;
    payload.eventType = data.value(QLatin1String("type")).toString();
    payload.schema = data.value(QLatin1String("schema")).toString();
    payload.table = data.value(QLatin1String("table")).toString();
    payload.newRecord = data.value(QLatin1String("record")).toObject();
    payload.oldRecord = data.value(QLatin1String("old_record")).toObject();
    payload.commitTimestamp = data.value(QLatin1String("commit_timestamp")).toString();
    payload.errors = data.value(QLatin1String("errors"));
    return payload;
}

namespace realtime {

namespace {

// An unset ref goes out as JSON null, not as an empty string; a heartbeat, for instance, has no
// join ref.
QJsonValue refValue(const QString &ref)
{
    return ref.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(ref);
}

// Null, absent and non-text values all become an empty string. A filter without a table or filter
// text holds the same, so boundIds can compare both sides directly.
QString optionalText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

QByteArray Frame::serialize() const
{
    const QJsonObject object{
        {QStringLiteral("topic"), topic},
        {QStringLiteral("event"), event},
        {QStringLiteral("payload"), payload},
        {QStringLiteral("ref"), refValue(ref)},
        {QStringLiteral("join_ref"), refValue(joinRef)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Gives nothing for invalid JSON, for a top level that is not an object, and for a frame without a
// topic or event. A missing payload is accepted and becomes an empty object.
std::optional<Frame> Frame::parse(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Frame frame;
    frame.topic = object.value(QLatin1String("topic")).toString();
    frame.event = object.value(QLatin1String("event")).toString();
    frame.payload = object.value(QLatin1String("payload")).toObject();
    frame.ref = detail::scalarText(object.value(QLatin1String("ref")));
    frame.joinRef = detail::scalarText(object.value(QLatin1String("join_ref")));
    if (frame.topic.isEmpty() || frame.event.isEmpty())
        return std::nullopt;
    return frame;
}

QUrl socketUrl(const QUrl &projectUrl, const QString &apiKey)
{
    QUrl url = projectUrl;
    // Only https leads to an encrypted socket; every other scheme, including an empty one, becomes
    // ws.
    url.setScheme(projectUrl.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    QString path = url.path();
    // Drops one trailing slash so that the join makes no double slash: both "/base" and "/base/"
    // give "/base/realtime/v1/websocket".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1String("/realtime/v1/websocket"));
    // The key is percent-encoded by hand, so an "&" or "+" in it cannot split or change the query.
    // Strict mode then takes the bytes as already encoded.
    url.setQuery(QByteArray("apikey=") + QUrl::toPercentEncoding(apiKey) + "&vsn=1.0.0", QUrl::StrictMode);
    return url;
}

// The bindings must be sent in the order the channel holds them, because boundIds later pairs the
// server's ids with them by position.
QJsonObject joinPayload(const ChannelConfig &config, const QList<PostgresChangesFilter> &bindings,
                        const QString &accessToken)
{
    QJsonArray changes;
    for (const PostgresChangesFilter &binding : bindings) {
        QJsonObject entry{{QStringLiteral("event"), binding.event}, {QStringLiteral("schema"), binding.schema}};
        // Empty table and filter texts are left out of the entry instead of being sent as empty
        // strings.
        if (!binding.table.isEmpty())
            entry.insert(QStringLiteral("table"), binding.table);
        if (!binding.filter.isEmpty())
            entry.insert(QStringLiteral("filter"), binding.filter);
        changes.append(entry);
    }
    const QJsonObject configJson{
        {QStringLiteral("broadcast"),
         QJsonObject{{QStringLiteral("ack"), config.broadcastAck}, {QStringLiteral("self"), config.broadcastSelf}}},
        {QStringLiteral("presence"),
         QJsonObject{{QStringLiteral("key"), config.presenceKey}, {QStringLiteral("enabled"), false}}},
        {QStringLiteral("postgres_changes"), changes},
        {QStringLiteral("private"), config.isPrivate},
    };
    return {{QStringLiteral("config"), configJson}, {QStringLiteral("access_token"), accessToken}};
}

// Checks that the server echoed the requested bindings one for one in the same order, and returns
// its id for each. Two requests echoed with ids 7 and 9 give [7, 9]. With no bindings and no echo
// the result is an empty list, which is a success and differs from nullopt.
std::optional<QList<qint64>> boundIds(const QList<PostgresChangesFilter> &requested, const QJsonObject &replyResponse)
{
    const QJsonArray echoed = replyResponse.value(QLatin1String("postgres_changes")).toArray();
    if (echoed.size() != requested.size())
        return std::nullopt;
    QList<qint64> ids;
    for (qsizetype i = 0; i < requested.size(); ++i) {
        const QJsonObject server = echoed.at(i).toObject();
        const PostgresChangesFilter &asked = requested.at(i);
        const bool same = optionalText(server.value(QLatin1String("event"))) == asked.event &&
                          optionalText(server.value(QLatin1String("schema"))) == asked.schema &&
                          optionalText(server.value(QLatin1String("table"))) == asked.table &&
                          optionalText(server.value(QLatin1String("filter"))) == asked.filter;
        // isDouble is Qt's test for a JSON number of either kind; toInteger then reads it as a
        // 64-bit integer.
        if (!same || !server.value(QLatin1String("id")).isDouble())
            return std::nullopt;
        ids.append(server.value(QLatin1String("id")).toInteger());
    }
    return ids;
}

// Returns the positions of the bindings a change is meant for; ids.at(i) must belong to
// bindings.at(i). With ids [7, 9], a push listing id 9 with type INSERT, and a second binding for
// "*", the result is [1].
QList<int> matchingBindings(const QList<PostgresChangesFilter> &bindings, const QList<qint64> &ids,
                            const QJsonObject &pushPayload)
{
    QList<qint64> listed;
    for (const QJsonValue &id : pushPayload.value(QLatin1String("ids")).toArray())
        listed.append(id.toInteger());
    const QString type = pushPayload.value(QLatin1String("data")).toObject().value(QLatin1String("type")).toString();
    QList<int> matches;
    // The id list can be shorter than the bindings: it is empty until a join is confirmed, and a
    // binding added after that has no id yet. Stopping at the shorter list keeps such bindings
    // silent and the index in range.
    for (int i = 0; i < bindings.size() && i < ids.size(); ++i) {
        const QString &event = bindings.at(i).event;
        if (listed.contains(ids.at(i)) &&
            (event == QLatin1String("*") || event.compare(type, Qt::CaseInsensitive) == 0))
            matches.append(i);
    }
    return matches;
}

} // namespace realtime

// ---------------------------------------------------------------------------------------------

RealtimeChannel::RealtimeChannel(RealtimeClient *client, QString topic, ChannelConfig config)
    : QObject(client), m_client(client), m_topic(std::move(topic)), m_config(std::move(config))
{
    m_joinTimer.setSingleShot(true);
    connect(&m_joinTimer, &QTimer::timeout, this, [this] {
        // An error frame changes the status without stopping this timer, so a late time-out must
        // not overwrite that status.
        if (m_status != ChannelStatus::joining)
            return;
        setStatus(ChannelStatus::timedOut, QStringLiteral("No answer to the join request"));
        // Checked after the status signal, since a slot may have unsubscribed. The new join
        // restarts this timer, so an unanswered join is tried again after every time-out while the
        // socket stays open.
        if (m_wanted && m_client->isConnected())
            rejoin();
    });
}

// Register bindings before subscribing. One added while a join is under way makes the counts in
// boundIds differ, and the join ends in channelError; one added after it gets no changes until the
// next join.
void RealtimeChannel::onPostgresChanges(const PostgresChangesFilter &binding, const QObject *context,
                                        ChangeCallback callback)
{
    m_changes.append({binding, context, std::move(callback)});
}

// Broadcast bindings are not part of the join payload and are matched locally by event name, so
// they can be added at any time without a new join.
void RealtimeChannel::onBroadcast(const QString &event, const QObject *context, BroadcastCallback callback)
{
    m_broadcasts.append({event, context, std::move(callback)});
}

void RealtimeChannel::subscribe()
{
    // Set before connecting, because onConnected joins only the channels that are wanted.
    m_wanted = true;
    if (m_client->isConnected())
        rejoin();
    else
        m_client->connectSocket();
}

void RealtimeChannel::rejoin()
{
    QList<PostgresChangesFilter> bindings;
    for (const ChangeBinding &binding : std::as_const(m_changes))
        bindings.append(binding.filter);
    // The old ids belong to the previous join. Without clearing them, changes could be matched
    // against ids that are no longer valid before the new reply arrives.
    m_serverIds.clear();
    setStatus(ChannelStatus::joining);
    // The ref of this join identifies its reply and is sent as join ref with the channel's later
    // pushes.
    m_joinRef = m_client->push(m_topic, QStringLiteral("phx_join"),
                               realtime::joinPayload(m_config, bindings, m_client->accessToken()));
    m_joinTimer.start(m_client->m_options.pushTimeout);
}

void RealtimeChannel::onSocketLost()
{
    m_joinTimer.stop();
    // The wish to be subscribed stays set, so onConnected joins again once the socket is back. A
    // channel already in error keeps its earlier message and does not signal twice.
    if (m_wanted && m_status != ChannelStatus::channelError)
        setStatus(ChannelStatus::channelError, QStringLiteral("Connection to the realtime server lost"));
}

void RealtimeChannel::handleFrame(const realtime::Frame &frame)
{
    if (frame.event == QLatin1String("phx_reply")) {
        // Only the reply to the latest join counts. If join "5" times out and the retry gets ref
        // "6", a late answer to "5" is ignored. Replies to other pushes reach their waiters
        // through the client's replyArrived signal.
        if (!m_joinRef.isEmpty() && frame.ref == m_joinRef && m_status == ChannelStatus::joining)
            handleJoinReply(frame.payload);
        return;
    }
    if (frame.event == QLatin1String("postgres_changes")) {
        QList<PostgresChangesFilter> bindings;
        for (const ChangeBinding &binding : std::as_const(m_changes))
            bindings.append(binding.filter);
        const PostgresChangePayload change =
            PostgresChangePayload::fromWire(frame.payload.value(QLatin1String("data")).toObject());
        // Copy first: a callback may register or drop bindings while we iterate.
        const QList<ChangeBinding> targets = m_changes;
        for (const int index : realtime::matchingBindings(bindings, m_serverIds, frame.payload)) {
            // Tested just before each call, since an earlier callback in this loop may have ended
            // a later one's context.
            if (targets.at(index).context)
                targets.at(index).callback(change);
        }
        return;
    }
    if (frame.event == QLatin1String("broadcast")) {
        const QString event = frame.payload.value(QLatin1String("event")).toString();
        const QJsonObject inner = frame.payload.value(QLatin1String("payload")).toObject();
        const QList<BroadcastBinding> targets = m_broadcasts;
        for (const BroadcastBinding &binding : targets) {
            if (binding.context && (binding.event == QLatin1String("*") || binding.event == event))
                binding.callback(inner);
        }
        return;
    }
    if (frame.event == QLatin1String("system") &&
        frame.payload.value(QLatin1String("status")).toString() == QLatin1String("error")) {
        setStatus(ChannelStatus::channelError, frame.payload.value(QLatin1String("message")).toString());
        return;
    }
    if (frame.event == QLatin1String("phx_error")) {
        setStatus(ChannelStatus::channelError, QStringLiteral("The realtime channel failed on the server"));
        // The socket is still up, so no reconnect will bring this channel back. It waits for the
        // first reconnect delay, or one second if the list is empty, which avoids a tight loop of
        // joins and failures.
        if (m_wanted && m_client->isConnected())
            QTimer::singleShot(m_client->m_options.reconnectDelays.value(0, std::chrono::seconds(1)), this, [this] {
                // All of this may have changed during the delay: the caller may have unsubscribed,
                // the socket may be gone, or another join may have succeeded.
                if (m_wanted && m_client->isConnected() && m_status != ChannelStatus::subscribed)
                    rejoin();
            });
        return;
    }
    if (frame.event == QLatin1String("phx_close")) {
        // A close from the server also ends the wish to be subscribed, so later reconnects skip
        // this channel until subscribe is called again.
        m_wanted = false;
        m_joinTimer.stop();
        setStatus(ChannelStatus::closed);
    }
}

void RealtimeChannel::handleJoinReply(const QJsonObject &payload)
{
    m_joinTimer.stop();
    const QJsonObject response = payload.value(QLatin1String("response")).toObject();
    if (payload.value(QLatin1String("status")).toString() != QLatin1String("ok")) {
        setStatus(ChannelStatus::channelError, response.value(QLatin1String("reason")).toString());
        return;
    }
    QList<PostgresChangesFilter> bindings;
    // These are the bindings as they stand now, not a copy of what the join sent, so the list must
    // not change between the join and its reply.
    for (const ChangeBinding &binding : std::as_const(m_changes))
        bindings.append(binding.filter);
    const auto ids = realtime::boundIds(bindings, response);
    if (!ids) {
        setStatus(ChannelStatus::channelError,
                  QStringLiteral("mismatch between server and client bindings for postgres changes"));
        return;
    }
    // Stored before the status signal, so the ids are in place when slots learn of the
    // subscription.
    m_serverIds = *ids;
    setStatus(ChannelStatus::subscribed);
}

// The field is set before the signal, so a directly connected slot sees the new status. Such slots
// run inside this call and may change the channel; callers therefore test their conditions again
// afterwards.
void RealtimeChannel::setStatus(ChannelStatus status, const QString &message)
{
    m_status = status;
    Q_EMIT statusChanged(status, message);
}

void RealtimeChannel::pushAccessToken(const QString &token)
{
    // Other channels are skipped here; a later join carries the current token in its payload.
    if (m_status == ChannelStatus::subscribed)
        m_client->push(m_topic, QStringLiteral("access_token"), {{QStringLiteral("access_token"), token}}, m_joinRef);
}

// This function is not itself a coroutine: the exception for an unsubscribed channel is thrown by
// the call, not by awaiting the returned task.
QCoro::Task<> RealtimeChannel::sendBroadcast(const QString &event, const QJsonObject &payload)
{
    if (m_status != ChannelStatus::subscribed)
        throw RealtimeException(QStringLiteral("The channel %1 is not subscribed").arg(m_topic));
    const QJsonObject message{{QStringLiteral("type"), QStringLiteral("broadcast")},
                              {QStringLiteral("event"), event},
                              {QStringLiteral("payload"), payload}};
    // Without acknowledgement the returned task is already complete, and it says nothing about
    // delivery.
    if (!m_config.broadcastAck) {
        m_client->push(m_topic, QStringLiteral("broadcast"), message, m_joinRef);
        return []() -> QCoro::Task<> { co_return; }();
    }
    // The reply task is a parameter, not a capture, because parameters live in the coroutine's own
    // frame while captures would die with the temporary lambda.
    return [](QCoro::Task<QJsonObject> reply) -> QCoro::Task<> {
        const QJsonObject answer = co_await reply;
        if (answer.value(QLatin1String("status")).toString() != QLatin1String("ok"))
            throw RealtimeException(
                answer.value(QLatin1String("response")).toObject().value(QLatin1String("reason")).toString());
    }(m_client->pushAndWait(m_topic, QStringLiteral("broadcast"), message, m_joinRef));
}

QCoro::Task<> RealtimeChannel::unsubscribe()
{
    // Read before anything changes: only a channel that has joined or asked to join has something
    // to leave on the server.
    const bool joined = m_status == ChannelStatus::subscribed || m_status == ChannelStatus::joining;
    // Cleared before the wait, so a reconnect or a join time-out during it cannot subscribe the
    // channel again.
    m_wanted = false;
    m_joinTimer.stop();
    // The channel may be deleted while the leave is awaited; its members may be touched afterwards
    // only if this pointer is still set.
    QPointer<RealtimeChannel> self(this);
    if (joined && m_client->isConnected()) {
        try {
            auto leave = m_client->pushAndWait(m_topic, QStringLiteral("phx_leave"), {}, m_joinRef);
            co_await std::move(leave);
        } catch (const Exception &) {
            // Leaving is best effort: the server drops the subscription with the socket anyway.
        }
    }
    // A phx_close frame may already have closed the channel during the wait; the test avoids a
    // second closed signal.
    if (self && m_status != ChannelStatus::closed)
        setStatus(ChannelStatus::closed);
}

// ---------------------------------------------------------------------------------------------

RealtimeClient::RealtimeClient(QUrl projectUrl, QString apiKey, RealtimeOptions options, QObject *parent)
    : QObject(parent), m_projectUrl(std::move(projectUrl)), m_apiKey(std::move(apiKey)), m_options(std::move(options))
{
    m_heartbeatTimer.setInterval(m_options.heartbeatInterval);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, [this] { sendHeartbeat(); });
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (m_wantConnection && m_socket->state() == WebSocketConnection::State::closed)
            m_socket->open(realtime::socketUrl(m_projectUrl, m_apiKey));
    });
    // Makes no network socket until it opens.
    m_socket = new WebSocketConnection(this);
    connect(m_socket, &WebSocketConnection::opened, this, [this] { onConnected(); });
    connect(m_socket, &WebSocketConnection::closed, this, [this] { onDisconnected(); });
    connect(m_socket, &WebSocketConnection::textMessage, this, [this](const QByteArray &text) { onTextMessage(text); });
}

RealtimeClient::~RealtimeClient()
{
    m_wantConnection = false;
    // Cut the signals first: otherwise aborting could call onDisconnected on a client that is
    // being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

// Each call makes a new channel, even for a name already in use. Channels with equal names share a
// topic, so both get its frames; uniqueName helps to avoid that.
RealtimeChannel *RealtimeClient::channel(const QString &name, const ChannelConfig &config)
{
    auto *channel = new RealtimeChannel(this, QStringLiteral("realtime:") + name, config);
    m_channels.append(channel);
    return channel;
}

QCoro::Task<> RealtimeClient::removeChannel(RealtimeChannel *channel)
{
    QPointer<RealtimeChannel> guarded(channel);
    const QPointer<RealtimeClient> self(this);
    if (!guarded)
        co_return;
    co_await guarded->unsubscribe();
    // The leave may end because this client is gone (its channels with it).
    if (!self)
        co_return;
    // The raw pointer is only compared here, never followed, so this is correct even if the
    // channel was deleted during the wait.
    m_channels.removeAll(channel);
    // Deletion is deferred to the event loop, since the channel's own code may still be on the
    // call stack.
    if (guarded)
        guarded->deleteLater();
    if (m_channels.isEmpty())
        disconnectSocket();
}

QList<RealtimeChannel *> RealtimeClient::channels() const
{
    return m_channels;
}

QString RealtimeClient::uniqueName(const QString &base)
{
    // The counter is read before it is raised: at 3, the base "rows" gives "rows:3" and the next
    // call ends in 4.
    return base + QLatin1Char(':') + QString::number(m_nameCounter++);
}

void RealtimeClient::setAuth(const QString &accessToken)
{
    if (accessToken == m_accessToken)
        return;
    m_accessToken = accessToken;
    // Sends the effective token, not the argument: after signing out with an empty token, channels
    // get the API key instead.
    for (RealtimeChannel *channel : std::as_const(m_channels))
        channel->pushAccessToken(this->accessToken());
}

QString RealtimeClient::accessToken() const
{
    return m_accessToken.isEmpty() ? m_apiKey : m_accessToken;
}

bool RealtimeClient::isConnected() const
{
    return m_socket->state() == WebSocketConnection::State::open;
}

void RealtimeClient::connectSocket()
{
    m_wantConnection = true;
    // While a reconnect is pending, its delay is respected and the timer opens the socket.
    if (m_socket->state() == WebSocketConnection::State::closed && !m_reconnectTimer.isActive())
        m_socket->open(realtime::socketUrl(m_projectUrl, m_apiKey));
}

void RealtimeClient::disconnectSocket()
{
    // Must come before the close, or onDisconnected would schedule a reconnect.
    m_wantConnection = false;
    m_reconnectTimer.stop();
    m_heartbeatTimer.stop();
    m_socket->close();
}

QString RealtimeClient::nextRef()
{
    // One counter serves all channels, so a reply can be matched by its ref alone.
    return QString::number(++m_ref);
}

QString RealtimeClient::push(const QString &topic, const QString &event, const QJsonObject &payload,
                             const QString &joinRef)
{
    realtime::Frame frame{topic, event, payload, nextRef(), joinRef};
    // A join starts its own reference: its join ref equals its ref.
    if (event == QLatin1String("phx_join"))
        frame.joinRef = frame.ref;
    // With the socket down the frame is dropped, not queued, yet the caller still gets a ref. A
    // waiter for that ref ends by time-out.
    if (isConnected())
        m_socket->sendText(frame.serialize());
    return frame.ref;
}

// Parameters are taken by value because the coroutine outlives the caller's expressions;
// references could dangle after the first suspension.
QCoro::Task<QJsonObject> RealtimeClient::pushAndWait(QString topic, QString event, QJsonObject payload, QString joinRef)
{
    const QString ref = push(topic, event, payload, joinRef);
    // The caller's topic may be a member of a channel that is gone when the wait ends (its client deleted):
    // the failure text is made from copies taken now.
    const QString failure = QStringLiteral("No answer from the realtime server to %1 on %2").arg(event, topic);
    // The answer is taken by a direct connection and the time-out by a timer, both ending with `waiting`:
    // a queued call into an awaiter the coroutine has already left (two replies arriving together, or a
    // reply just after the time-out) is then never delivered.
    QPromise<std::optional<QJsonObject>> answer;
    answer.start();
    QFuture<std::optional<QJsonObject>> answered = answer.future();
    std::optional<QJsonObject> reply;
    {
        QObject waiting;
        const auto settle = [&answer](std::optional<QJsonObject> arrived) {
            // The reply, the time-out and the client's destruction compete, and the first one
            // wins; a promise may be finished only once.
            if (answer.future().isFinished())
                return;
            answer.addResult(std::move(arrived));
            answer.finish();
        };
        connect(this, &RealtimeClient::replyArrived, &waiting,
                [settle, ref](const QString &arrived, const QJsonObject &replyPayload) {
                    if (arrived == ref)
                        settle(replyPayload);
                });
        // Ends the wait when the client is deleted, so the coroutine does not hang. Nothing after
        // the wait touches the client, only local copies.
        connect(this, &QObject::destroyed, &waiting, [settle] { settle(std::nullopt); });
        QTimer::singleShot(m_options.pushTimeout, &waiting, [settle] { settle(std::nullopt); });
        reply = co_await answered;
    }
    if (reply)
        co_return *reply;
    throw RealtimeException(failure);
}

void RealtimeClient::onConnected()
{
    m_reconnectAttempt = 0;
    // A ref left from the previous connection would make the first heartbeat tick take the new one
    // for dead.
    m_pendingHeartbeat.clear();
    m_heartbeatTimer.start();
    Q_EMIT connectedChanged(true);
    // Iterates over a copy, because rejoin emits a status signal whose slots may add channels to
    // the list.
    const QList<RealtimeChannel *> channels = m_channels;
    for (RealtimeChannel *channel : channels) {
        if (channel->m_wanted)
            channel->rejoin();
    }
}

void RealtimeClient::onDisconnected()
{
    m_heartbeatTimer.stop();
    m_pendingHeartbeat.clear();
    const QList<RealtimeChannel *> channels = m_channels;
    for (RealtimeChannel *channel : channels)
        channel->onSocketLost();
    Q_EMIT connectedChanged(false);
    // Tested after the signals, so a slot that calls disconnectSocket prevents the reconnect.
    if (m_wantConnection)
        scheduleReconnect();
}

void RealtimeClient::scheduleReconnect()
{
    const auto &delays = m_options.reconnectDelays;
    // The last delay repeats once the list is used up: with 1, 2 and 5 seconds, the attempts wait
    // 1, 2, 5, 5 and so on. onConnected starts the count again.
    const auto delay = delays.isEmpty() ? std::chrono::milliseconds(1000)
                                        : delays.at(std::min<qsizetype>(m_reconnectAttempt, delays.size() - 1));
    ++m_reconnectAttempt;
    m_reconnectTimer.start(delay);
}

void RealtimeClient::sendHeartbeat()
{
    if (!isConnected())
        return;
    // The limit for an answer is one heartbeat interval: with 25 seconds, a ping sent at 25 and
    // still unanswered at 50 ends the connection.
    if (!m_pendingHeartbeat.isEmpty()) {
        // The previous heartbeat got no answer: the connection is dead even if TCP has not noticed.
        m_pendingHeartbeat.clear();
        m_socket->close(websocket::CloseCode::normal, "heartbeat timeout");
        m_socket->abort();
        return;
    }
    m_pendingHeartbeat = push(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {});
}

void RealtimeClient::onTextMessage(const QByteArray &text)
{
    const std::optional<realtime::Frame> frame = realtime::Frame::parse(text);
    if (!frame)
        return;
    // Heartbeat traffic stops here, before the frame count, so it does not keep shared reads from
    // being joined.
    if (frame->topic == QLatin1String("phoenix")) {
        if (frame->event == QLatin1String("phx_reply") && frame->ref == m_pendingHeartbeat)
            m_pendingHeartbeat.clear();
        return;
    }
    ++m_framesHeard;
    const QList<RealtimeChannel *> channels = m_channels;
    for (RealtimeChannel *channel : channels) {
        if (channel->topic() == frame->topic)
            channel->handleFrame(*frame);
    }
    // Emitted after the channels have handled the frame, so they are up to date before a waiting
    // push resumes.
    if (frame->event == QLatin1String("phx_reply"))
        Q_EMIT replyArrived(frame->ref, frame->payload);
}

} // namespace supabase

#include "realtime/realtime_hub.h"

#include "common/log_text.h"
#include "http/connection_dispatcher.h"
#include "realtime/company_readers.h"
#include "realtime/presence.h"
#include "realtime/realtime_session.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSet>
#include <QWebSocket>

#include <algorithm>
#include <exception>
#include <map>

namespace korvan::gateway::realtime {

namespace {

// The notification channel the publication trigger announces changes on.
constexpr char kChangeChannel[] = "korvan_realtime";
constexpr int kListenerRetryMs = 2000;
// Connections a change's visibility checks are spread over; the rest of the pool stays free for joins. A few
// checks cost less in one round trip than in several, so a share has at least kGroupsPerShare of them.
constexpr size_t kCheckConnections = 4;
constexpr size_t kGroupsPerShare = 8;

// A statement on the table failed in a way that means the catalog's picture of it is old.
bool tableChanged(const PgError &error)
{
    static const QList<QByteArray> states{"42703", "42P01", "42804", "42883", "3F000"};
    return states.contains(error.sqlstate);
}

constexpr char kSocketPath[] = "/realtime/v1/websocket";

QString unsupportedVersion(const QString &vsn)
{
    return QStringLiteral("unsupported protocol version %1").arg(vsn.left(32));
}

// The version a client asks for in its upgrade's query, read alike by the upgrade check and the hub.
QString requestedVersion(const QByteArray &rawQuery)
{
    HttpRequest request;
    request.rawQuery = rawQuery;
    return request.queryValue(u"vsn");
}

// An upgrade to the socket path in a version no codec speaks is answered with an HTTP error instead of a
// handshake; the websocket server never sees it.
std::optional<HttpResponse> refusedUpgrade(QByteArrayView target)
{
    const qsizetype queryStart = target.indexOf('?');
    const QByteArrayView path = queryStart < 0 ? target : target.first(queryStart);
    if (path != QByteArrayView(kSocketPath))
        return std::nullopt;
    const QString vsn = requestedVersion(queryStart < 0 ? QByteArray() : target.sliced(queryStart + 1).toByteArray());
    if (phoenixCodec(vsn))
        return std::nullopt;
    return HttpResponse::json(400, QJsonDocument(QJsonObject{{QStringLiteral("message"), unsupportedVersion(vsn)}}));
}

// Adds the filters not yet among those one check answers for.
void addFilters(QList<ChangeFilter> &checked, const QList<ChangeFilter> &filters)
{
    for (const ChangeFilter &filter : filters) {
        if (!checked.contains(filter))
            checked.append(filter);
    }
}

bool hasUnknownColumn(const TableInfo &table, const QJsonObject &record)
{
    const QStringList keys = record.keys();
    return std::any_of(keys.begin(), keys.end(), [&table](const QString &key) { return !table.hasColumn(key); });
}

} // namespace

RealtimeHub::RealtimeHub(GatewayContext &context, QObject *parent)
    : QObject(parent), m_context(context), m_catalog(*context.pool)
{
    // The listening connection comes back by itself after the database restarts; changes made meanwhile are lost,
    // as they are for a client whose socket drops.
    m_listenerWatch.setInterval(kListenerRetryMs);
    connect(&m_listenerWatch, &QTimer::timeout, this, [this] { listen(); });
    m_listenerWatch.start();
    listen();
    // One look at every joined channel's session per interval of the shared check, whatever the number of sockets.
    m_sessionWatch.setInterval(std::chrono::seconds(context.config.sessionCheckSeconds));
    connect(&m_sessionWatch, &QTimer::timeout, this, [this] {
        if (!m_checkingSessions)
            closeChannelsOfEndedSessions();
    });
    m_sessionWatch.start();
}

RealtimeHub::~RealtimeHub() = default;

void RealtimeHub::accept(QWebSocket *socket, QTcpSocket *connection)
{
    const QUrl url = socket->requestUrl();
    const auto refuse = [socket](const QString &reason) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
        socket->deleteLater();
    };
    if (url.path() != QLatin1String(kSocketPath)) {
        refuse(QStringLiteral("no route matched with those values"));
        return;
    }
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    // Only a path spelled in escapes gets here in a version the upgrade check would have refused.
    const QString vsn = requestedVersion(query);
    const PhoenixCodec *codec = phoenixCodec(vsn);
    if (!codec) {
        refuse(unsupportedVersion(vsn));
        return;
    }
    auto identity = verifySocketKey(query, socket->request().rawHeader("x-api-key"), config());
    if (const auto *reason = std::get_if<QString>(&identity)) {
        refuse(*reason);
        return;
    }
    auto *session =
        new RealtimeSession(socket, connection, *codec, std::get<ChannelIdentity>(std::move(identity)), *this);
    m_sessions.append(session);
    connect(session, &RealtimeSession::finished, this,
            [this] { m_sessions.removeIf([](const QPointer<RealtimeSession> &entry) { return entry.isNull(); }); });
}

void RealtimeHub::broadcast(const RealtimeSession *sender, const PhoenixMessage &message, bool isPrivate, bool toSender)
{
    forEachChannel(message.topic, isPrivate, [&](RealtimeSession &session, const RealtimeChannel &channel) {
        if (channel.broadcastAllowed && (&session != sender || toSender))
            session.send(message);
    });
}

void RealtimeHub::forEachChannel(const QString &topic, bool isPrivate,
                                 const std::function<void(RealtimeSession &, const RealtimeChannel &)> &visit) const
{
    for (const QPointer<RealtimeSession> &session : m_sessions) {
        if (!session)
            continue;
        const auto joined = session->channels().find(topic);
        if (joined != session->channels().end() && joined->second.isPrivate == isPrivate)
            visit(*session, joined->second);
    }
}

QJsonObject RealtimeHub::presenceState(const QString &topic, bool isPrivate) const
{
    QList<TrackedPresence> tracked;
    forEachChannel(topic, isPrivate, [&tracked](RealtimeSession &, const RealtimeChannel &channel) {
        if (channel.hearsPresence() && !channel.presenceMeta.isEmpty())
            tracked.append({channel.presenceKey, channel.presenceMeta});
    });
    return presenceMap(tracked);
}

void RealtimeHub::presenceChanged(const QString &topic, bool isPrivate, const QJsonObject &diff)
{
    const PhoenixMessage message = phoenixPush(topic, QStringLiteral("presence_diff"), diff);
    forEachChannel(topic, isPrivate, [&message](RealtimeSession &session, const RealtimeChannel &channel) {
        if (channel.hearsPresence())
            session.send(message);
    });
}

QCoro::Task<> RealtimeHub::listen()
{
    if (m_connecting || (m_listener && !m_listener->isBroken()))
        co_return;
    m_listener.reset();
    m_connecting = true;
    std::unique_ptr<PgConnection> listener;
    try {
        listener = co_await m_context.pool->openDedicated();
    } catch (const std::exception &error) {
        m_connecting = false;
        qWarning("realtime: cannot open the listening connection: %s", logText(error.what()).constData());
        co_return;
    }
    m_connecting = false;
    m_listener = std::move(listener);
    connect(m_listener.get(), &PgConnection::notification, this,
            [this](const QByteArray &channel, const QByteArray &payload) {
                if (channel == kChangeChannel)
                    enqueueChange(payload);
            });
    m_listener->watchNotifications();
    PgStatement statement{QByteArray("LISTEN ") + kChangeChannel, {}};
    const PgResult result = co_await m_listener->exec(std::move(statement));
    if (!result.ok())
        qWarning("realtime: LISTEN failed: %s", logText(result.error().message).constData());
}

QCoro::Task<> RealtimeHub::closeChannelsOfEndedSessions()
{
    // Sockets of one user mostly share a token: each distinct token is asked about once, and the check asks about
    // each distinct session once, all in one lookup.
    QList<Caller> callers;
    QSet<QByteArray> tokens;
    for (const QPointer<RealtimeSession> &session : std::as_const(m_sessions)) {
        if (!session)
            continue;
        for (const auto &[topic, channel] : session->channels()) {
            const Caller &caller = channel.identity.caller;
            if (caller.claims.contains(QStringLiteral("session_id")) && !tokens.contains(caller.token)) {
                tokens.insert(caller.token);
                callers.append(caller);
            }
        }
    }
    if (callers.isEmpty())
        co_return;
    m_checkingSessions = true;
    QList<bool> admitted;
    try {
        admitted = co_await m_context.sessions->recheck(pool(), callers);
    } catch (const std::exception &error) {
        qWarning("realtime: the joined channels' sessions were not checked: %s", logText(error.what()).constData());
    }
    m_checkingSessions = false;
    QSet<QByteArray> ended;
    for (qsizetype i = 0; i < admitted.size(); ++i) {
        if (!admitted.at(i))
            ended.insert(callers.at(i).token);
    }
    if (ended.isEmpty())
        co_return;
    // Picked by token once the answer is in: a channel that changed its token meanwhile keeps the new one's fate.
    // A copy: a socket found broken while closing leaves the list at once.
    const QList<QPointer<RealtimeSession>> sessions = m_sessions;
    const QString reason = SessionCheck::endedMessage();
    for (const QPointer<RealtimeSession> &session : sessions) {
        if (session)
            session->closeChannels(
                [&ended](const RealtimeChannel &channel) { return ended.contains(channel.identity.caller.token); },
                reason);
    }
}

void RealtimeHub::enqueueChange(const QByteArray &payload)
{
    std::optional<TableChange> change = parseTableChange(payload);
    if (!change)
        return;
    m_pending.push_back(std::move(*change));
    if (!m_draining)
        drainChanges();
}

// One change at a time, so that subscribers see the changes in commit order.
QCoro::Task<> RealtimeHub::drainChanges()
{
    m_draining = true;
    while (!m_pending.empty()) {
        TableChange change = std::move(m_pending.front());
        m_pending.pop_front();
        try {
            co_await deliver(std::move(change));
        } catch (const std::exception &error) {
            qWarning("realtime: a change was not delivered: %s", logText(error.what()).constData());
        }
    }
    m_draining = false;
}

std::vector<RealtimeHub::SubscriberGroup> RealtimeHub::mergedByRole(std::vector<SubscriberGroup> groups)
{
    // A delete is checked against no policy, only its filters on the old key, which the role's rights alone let
    // run: one check as any subscriber of a role answers for all of them.
    std::map<QByteArray, SubscriberGroup> merged;
    for (SubscriberGroup &group : groups) {
        // Moved only when the role is new.
        const auto [found, isNew] = merged.try_emplace(group.identity.role, std::move(group));
        if (isNew)
            continue;
        addFilters(found->second.filters, group.filters);
        found->second.targets.append(group.targets);
    }
    std::vector<SubscriberGroup> ordered;
    for (auto &[role, group] : merged)
        ordered.push_back(std::move(group));
    return ordered;
}

std::vector<RealtimeHub::SubscriberGroup> RealtimeHub::subscribersOf(const TableChange &change) const
{
    std::map<QByteArray, SubscriberGroup> groups;
    for (const QPointer<RealtimeSession> &session : m_sessions) {
        if (!session)
            continue;
        for (const auto &[topic, channel] : session->channels()) {
            QList<ChangeBinding> matching;
            for (const ChangeBinding &binding : channel.bindings) {
                if (binding.covers(change.schema, change.table, change.type))
                    matching.append(binding);
            }
            if (matching.isEmpty())
                continue;
            const DbIdentity &identity = channel.identity.database;
            SubscriberGroup &group = groups[identity.role + '\n' + identity.claimsJson];
            group.identity = identity;
            if (identity.role == "authenticated")
                group.account = QUuid::fromString(channel.identity.caller.userId());
            for (const ChangeBinding &binding : matching) {
                if (binding.filter && !group.filters.contains(*binding.filter))
                    group.filters.append(*binding.filter);
            }
            group.targets.append({session, topic, channel.joinRef, matching});
        }
    }
    std::vector<SubscriberGroup> ordered;
    for (auto &[key, group] : groups)
        ordered.push_back(std::move(group));
    return ordered;
}

QCoro::Task<> RealtimeHub::deliver(TableChange change)
{
    std::vector<SubscriberGroup> groups = subscribersOf(change);
    if (groups.empty())
        co_return;
    std::optional<TableInfo> table = co_await m_catalog.table(change.schema, change.table);
    if (table && hasUnknownColumn(*table, change.record)) {
        m_catalog.forget(change.schema, change.table);
        table = co_await m_catalog.table(change.schema, change.table);
    }
    if (!table)
        co_return;
    ChangeFrames frames(*table, change);
    if (change.type == u"DELETE")
        groups = mergedByRole(std::move(groups));
    else
        groups = co_await checkCompanyReaders(*table, change, std::move(groups), frames);

    // The groups are shared out over several connections whose checks run side by side in the database; a change is
    // delivered in full before the next one starts, so every subscriber still sees the changes in commit order.
    const size_t chunks = std::min((groups.size() + kGroupsPerShare - 1) / kGroupsPerShare, kCheckConnections);
    const std::span<const SubscriberGroup> all(groups);
    std::vector<QCoro::Task<>> running;
    running.reserve(chunks);
    for (size_t chunk = 0, start = 0; chunk < chunks; ++chunk) {
        const size_t count = (groups.size() - start) / (chunks - chunk);
        running.push_back(check(*table, change, all.subspan(start, count), frames));
        start += count;
    }
    for (QCoro::Task<> &task : running)
        co_await task;
}

QCoro::Task<std::vector<RealtimeHub::SubscriberGroup>>
RealtimeHub::checkCompanyReaders(const TableInfo &table, const TableChange &change, std::vector<SubscriberGroup> groups,
                                 ChangeFrames &frames)
{
    // A row too large to be announced is read by each check.
    if (change.truncated)
        co_return groups;
    std::vector<SubscriberGroup> left;
    std::vector<SubscriberGroup> signedIn;
    for (SubscriberGroup &group : groups)
        (group.account.isNull() ? left : signedIn).push_back(std::move(group));
    const auto checkEachOf = [&left](std::vector<SubscriberGroup> &others) {
        left.insert(left.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
        return std::move(left);
    };
    // A single subscriber is checked as itself at the same cost.
    if (signedIn.size() < 2)
        co_return checkEachOf(signedIn);

    // While the members are looked up, the row is already checked as the member an earlier change found in its
    // company, when that member still follows the table: one wait instead of two. The check answers for every
    // filter of the signed-in subscribers, whoever of them turn out to be members.
    QList<QUuid> accounts;
    QList<ChangeFilter> everyFilter;
    for (const SubscriberGroup &group : signedIn) {
        accounts.append(group.account);
        addFilters(everyFilter, group.filters);
    }
    std::optional<KnownMembers::Guess> guess = m_knownMembers.of(table, change);
    const auto guessed = std::find_if(signedIn.cbegin(), signedIn.cend(), [&guess](const SubscriberGroup &group) {
        return guess && group.account == guess->account;
    });
    if (guessed == signedIn.cend())
        guess.reset();
    std::vector<PgStatement> question{companyReadersStatement(table, change, accounts)};
    QCoro::Task<std::vector<PgResult>> lookup = runReads(pool(), std::move(question));
    std::optional<QCoro::Task<std::vector<PgResult>>> earlyCheck;
    if (guess)
        earlyCheck.emplace(checkAsMember(table, change, guessed->identity, everyFilter));
    std::optional<CompanyReaders> readers;
    try {
        const std::vector<PgResult> answer = co_await std::move(lookup);
        readers = parseCompanyReaders(answer.front());
    } catch (const std::exception &error) {
        qWarning("realtime: the members of a changed row's company were not found: %s",
                 logText(error.what()).constData());
    }
    std::vector<PgResult> results;
    if (earlyCheck)
        results = co_await std::move(*earlyCheck);
    if (!readers)
        co_return checkEachOf(signedIn);
    std::vector<SubscriberGroup> members;
    QList<ChangeFilter> filters;
    for (SubscriberGroup &group : signedIn) {
        // The rule hides the row from everyone outside its company.
        if (!readers->accounts.contains(group.account))
            continue;
        addFilters(filters, group.filters);
        members.push_back(std::move(group));
    }
    if (members.empty())
        co_return std::move(left);
    if (guess && guess->column == readers->column && readers->accounts.contains(guess->account)) {
        filters = everyFilter;
    } else {
        m_knownMembers.learn(table, change, readers->column, members.front().account);
        results = co_await checkAsMember(table, change, members.front().identity, filters);
    }
    if (results.empty() || !results.front().ok() || results.front().rowCount() == 0) {
        // Gone, moved to another company since the change, or not checked: each member's own check decides.
        co_return checkEachOf(members);
    }
    for (const SubscriberGroup &member : members)
        push(member, filters, results.front(), frames);
    co_return std::move(left);
}

QCoro::Task<std::vector<PgResult>> RealtimeHub::checkAsMember(const TableInfo &table, const TableChange &change,
                                                              DbIdentity member, QList<ChangeFilter> filters)
{
    try {
        std::vector<PgStatement> statements{changeCheckStatement(table, change, filters)};
        co_return co_await runInTransaction(pool(), std::move(member), std::move(statements), TransactionEnd::Rollback);
    } catch (const std::exception &error) {
        qWarning("realtime: a change was not checked for a company: %s", logText(error.what()).constData());
        co_return {};
    }
}

QCoro::Task<> RealtimeHub::check(const TableInfo &table, const TableChange &change,
                                 std::span<const SubscriberGroup> groups, ChangeFrames &frames)
{
    // The chunk's checks in one transaction and one round trip, switching identity between them: each identity
    // statement sets the role and every claim anew, so nothing of one group's identity is left for the next. A
    // failing check (a role without the grant, say) makes the database skip the rest, which then go again without it.
    try {
        // Most groups filter nothing and share one statement, written once for the change.
        const PgStatement unfiltered = changeCheckStatement(table, change, {});
        size_t next = 0;
        while (next < groups.size()) {
            std::vector<PgStatement> statements;
            statements.reserve(2 * (groups.size() - next));
            for (size_t i = next; i < groups.size(); ++i) {
                statements.push_back(identityStatement(groups[i].identity));
                statements.push_back(
                    groups[i].filters.isEmpty() ? unfiltered : changeCheckStatement(table, change, groups[i].filters));
            }
            const std::vector<PgResult> results = co_await runInTransaction(
                pool(), groups[next].identity, std::move(statements), TransactionEnd::Rollback);
            size_t i = next;
            for (; i < groups.size(); ++i) {
                const PgResult &identity = results[2 * (i - next)];
                const PgResult &check = results[2 * (i - next) + 1];
                if (!identity.ok() || !check.ok()) {
                    if (!check.ok() && tableChanged(check.error()))
                        m_catalog.forget(change.schema, change.table);
                    break;
                }
                push(groups[i], groups[i].filters, check, frames);
            }
            next = i + 1;
        }
    } catch (const std::exception &error) {
        // Caught here: the other chunks still run on the change this one was given.
        qWarning("realtime: a change was not checked for some subscribers: %s", logText(error.what()).constData());
    }
}

void RealtimeHub::push(const SubscriberGroup &group, const QList<ChangeFilter> &filters, const PgResult &check,
                       ChangeFrames &frames)
{
    if (check.rowCount() == 0)
        return; // the group's policies hide the row
    for (const ChangeTarget &target : group.targets) {
        QList<int> ids;
        for (const ChangeBinding &binding : target.bindings) {
            if (!binding.filter || check.value(0, 1 + int(filters.indexOf(*binding.filter))) == "t")
                ids.append(binding.id);
        }
        if (ids.isEmpty() || !target.session || !target.session->isJoined(target.topic, target.joinRef))
            continue;
        if (const std::optional<WireFrame> &frame = frames.frame(target.session->codec(), target.topic, ids, check))
            target.session->sendFrame(*frame);
    }
}

void installRealtime(ConnectionDispatcher &dispatcher, GatewayContext &context)
{
    dispatcher.setUpgradeCheck(refusedUpgrade);
    auto *hub = new RealtimeHub(context, &dispatcher);
    QObject::connect(&dispatcher, &ConnectionDispatcher::webSocketOpened, hub,
                     [hub](QWebSocket *socket, QTcpSocket *connection) { hub->accept(socket, connection); });
}

} // namespace korvan::gateway::realtime

/*
 * Decides whether the session named in a caller's claims is still open, from recently remembered
 * answers or from the database. A single check reads the table first and awaits a lookup only on a
 * miss; a batch check always asks, once per distinct session, and refreshes the table. The
 * overloads taking a pool wrap the query in a callback and pass it to the overloads that hold the
 * logic. The mutex is taken inside the table's helpers and never held across a co_await, so a slow
 * database does not block other threads on it.
 */
#include "common/session_check.h"

#include "db/transaction.h"

#include <QUuid>

namespace korvan::gateway {

namespace {

// The session a token names, its ids spelled one way whatever way the token spelled them; nothing for a token
// that names none (the project's keys), empty ids for ids that are no UUIDs.
std::optional<SessionCheck::SessionRef> sessionOf(const Caller &caller)
{
    const QString sessionId = caller.claims.value(QStringLiteral("session_id")).toString();
    // A claim that is present but empty still counts as naming a session: it goes on to the UUID
    // check, fails it and is refused.
    if (sessionId.isEmpty() && !caller.claims.contains(QStringLiteral("session_id")))
        return std::nullopt;
    const QUuid session = QUuid::fromString(sessionId);
    const QUuid user = QUuid::fromString(caller.userId());
    if (session.isNull() || user.isNull())
        return SessionCheck::SessionRef{};
    // QUuid accepts braces and upper case; respelling both ids here gives one session one key in
    // the table.
    return SessionCheck::SessionRef{session.toString(QUuid::WithoutBraces), user.toString(QUuid::WithoutBraces)};
}

// The user is part of the key because the query matches both ids: an answer for one user must not
// serve another who names the same session.
QString keyOf(const SessionCheck::SessionRef &session)
{
    return session.sessionId + u':' + session.userId;
}

} // namespace

SessionCheck::SessionCheck(std::chrono::milliseconds believeFor) : m_believeFor(believeFor) {}

QString SessionCheck::endedMessage()
{
    return QStringLiteral("Session from session_id claim in JWT does not exist");
}

// The pool is held by pointer across the lookup, so it must outlive the returned task.
QCoro::Task<bool> SessionCheck::admits(PgPool &pool, const Caller &caller)
{
    PgPool *lookupPool = &pool;
    // A named local: GCC 12 mishandles temporaries built inside a co_await expression.
    Lookup lookup = [lookupPool](QString sessionId, QString userId) {
        return lookUpOne(*lookupPool, SessionRef{std::move(sessionId), std::move(userId)});
    };
    co_return co_await admits(caller, std::move(lookup));
}

QCoro::Task<std::optional<bool>> SessionCheck::lookUpOne(PgPool &pool, SessionRef session)
{
    QList<SessionRef> one{std::move(session)};
    const std::optional<QList<bool>> open = co_await lookUp(pool, std::move(one));
    if (!open)
        co_return std::nullopt;
    // lookUp sizes its answer to the sessions it was given, so there is exactly one here.
    co_return open->front();
}

QCoro::Task<std::optional<QList<bool>>> SessionCheck::lookUp(PgPool &pool, QList<SessionRef> sessions)
{
    // Ids were checked to be UUIDs before they got here, so the array literals need no quoting.
    QStringList sessionIds;
    QStringList userIds;
    for (const SessionRef &session : std::as_const(sessions)) {
        sessionIds << session.sessionId;
        userIds << session.userId;
    }
    // Sessions belong to the auth service's role; the lookup only reads and is rolled back.
    DbIdentity identity{"supabase_auth_admin", "{}"};
    // unnest pairs the two arrays by position, so both lists must keep the same order. Only open
    // sessions yield a row, numbered from 1: of three asked with the second ended, rows 1 and 3
    // come back and the answer is true, false, true.
    std::vector<PgStatement> lookup{
        {"select asked.position from unnest($1::uuid[], $2::uuid[]) with ordinality as asked(session_id, user_id, position)"
         " where exists (select 1 from auth.sessions s where s.id = asked.session_id and s.user_id = asked.user_id"
         " and (s.not_after is null or s.not_after > now()))",
         {('{' + sessionIds.join(u',') + '}').toUtf8(), ('{' + userIds.join(u',') + '}').toUtf8()}}};
    const std::vector<PgResult> results =
        co_await runInTransaction(pool, std::move(identity), std::move(lookup), TransactionEnd::Rollback);
    // A failed query must stay distinct from one without rows: the first means no answer, the
    // second that all the sessions asked about have ended.
    if (results.empty() || !results.front().ok())
        co_return std::nullopt;
    QList<bool> open(sessions.size(), false);
    for (int row = 0; row < results.front().rowCount(); ++row) {
        const qsizetype position = results.front().value(row, 0).toLongLong() - 1;
        // Text that is no number converts to 0 and so to position -1, which this range check
        // drops.
        if (position >= 0 && position < open.size())
            open[position] = true;
    }
    co_return open;
}

QCoro::Task<bool> SessionCheck::admits(const Caller &caller, Lookup lookup)
{
    const std::optional<SessionRef> named = sessionOf(caller);
    if (!named)
        co_return true;
    if (named->sessionId.isEmpty())
        co_return false;
    const QString key = keyOf(*named);
    // The condition tests whether an answer is remembered, not what it says: a remembered false
    // refuses the caller without a lookup.
    if (const std::optional<bool> known = remembered(key, Clock::now()))
        co_return *known;
    const std::optional<bool> live = co_await lookup(named->sessionId, named->userId);
    // Without an answer the request goes on: everything it could reach needs the same database, which will
    // refuse it in its own words. Nothing is remembered, so the next request asks again.
    if (!live)
        co_return true;
    // The clock is read again because the lookup may have taken a while; the answer's age counts
    // from its arrival.
    remember(key, named->userId, *live, Clock::now());
    co_return *live;
}

QCoro::Task<QList<bool>> SessionCheck::recheck(PgPool &pool, QList<Caller> callers)
{
    PgPool *lookupPool = &pool;
    BatchLookup lookup = [lookupPool](QList<SessionRef> sessions) { return lookUp(*lookupPool, std::move(sessions)); };
    co_return co_await recheck(std::move(callers), std::move(lookup));
}

QCoro::Task<QList<bool>> SessionCheck::recheck(QList<Caller> callers, BatchLookup lookup)
{
    QList<bool> admitted(callers.size(), true);
    QList<SessionRef> asked;
    QHash<QString, qsizetype> askedAt;
    // Maps each caller to its place in the lookup, -1 for those decided without one. Callers with
    // sessions A, B, A and one with none give two sessions asked and the places 0, 1, 0, -1.
    QList<qsizetype> answerOf(callers.size(), -1);
    for (qsizetype i = 0; i < callers.size(); ++i) {
        const std::optional<SessionRef> named = sessionOf(callers.at(i));
        if (!named)
            continue;
        if (named->sessionId.isEmpty()) {
            admitted[i] = false;
            continue;
        }
        const QString key = keyOf(*named);
        if (!askedAt.contains(key)) {
            askedAt.insert(key, asked.size());
            asked.append(*named);
        }
        answerOf[i] = askedAt.value(key);
    }
    if (asked.isEmpty())
        co_return admitted;
    const std::optional<QList<bool>> open = co_await lookup(asked);
    // Answers are matched by index, so a list of another length is treated as no answer. Callers
    // with malformed ids stay refused even then.
    if (!open || open->size() != asked.size())
        co_return admitted;
    const Clock::time_point now = Clock::now();
    for (qsizetype i = 0; i < asked.size(); ++i)
        remember(keyOf(asked.at(i)), asked.at(i).userId, open->at(i), now);
    for (qsizetype i = 0; i < callers.size(); ++i) {
        if (answerOf[i] >= 0)
            admitted[i] = open->at(answerOf[i]);
    }
    co_return admitted;
}

// The comparison is exact, so the id must be spelled as sessionOf stores it: lower case, without
// braces. The table is keyed by session first, hence the walk over all entries.
void SessionCheck::forgetUser(const QString &userId)
{
    const std::lock_guard lock(m_mutex);
    m_answers.removeIf([&userId](const auto &entry) { return entry.value().userId == userId; });
}

std::optional<bool> SessionCheck::remembered(const QString &key, Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_answers.constFind(key);
    // An answer exactly as old as the interval is no longer believed, so an interval of zero
    // remembers nothing usefully.
    if (found == m_answers.cend() || now - found->checkedAt >= m_believeFor)
        return std::nullopt;
    return found->live;
}

void SessionCheck::remember(const QString &key, const QString &userId, bool live, Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    if (m_answers.size() >= m_sweepAt) {
        m_answers.removeIf([&](const auto &entry) { return now - entry.value().checkedAt >= m_believeFor; });
        // If 700 of 1024 entries are still fresh, the next sweep waits for 1400; the floor of 1024
        // avoids constant sweeps of a small table.
        m_sweepAt = qMax<qsizetype>(1024, m_answers.size() * 2);
    }
    m_answers.insert(key, Answer{live, userId, now});
}

} // namespace korvan::gateway

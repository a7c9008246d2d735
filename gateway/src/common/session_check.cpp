#include "common/session_check.h"

#include "db/transaction.h"

#include <QUuid>

namespace korvan::gateway {

SessionCheck::SessionCheck(std::chrono::milliseconds believeFor)
    : m_believeFor(believeFor)
{
}

QString SessionCheck::endedMessage()
{
    return QStringLiteral("Session from session_id claim in JWT does not exist");
}

QCoro::Task<bool> SessionCheck::admits(PgPool &pool, const Caller &caller)
{
    PgPool *lookupPool = &pool;
    // A named local: GCC 12 mishandles temporaries built inside a co_await expression.
    Lookup lookup = [lookupPool](QString sessionId, QString userId) -> QCoro::Task<std::optional<bool>> {
        // Sessions belong to the auth service's role; the lookup only reads and is rolled back.
        DbIdentity identity{"supabase_auth_admin", "{}"};
        std::vector<PgStatement> lookup{{"select 1 from auth.sessions where id = $1::uuid and user_id = $2::uuid"
                                         " and (not_after is null or not_after > now())",
                                         {sessionId.toUtf8(), userId.toUtf8()}}};
        const std::vector<PgResult> results =
            co_await runInTransaction(*lookupPool, std::move(identity), std::move(lookup), true);
        if (results.empty() || !results.front().ok())
            co_return std::nullopt;
        co_return results.front().rowCount() > 0;
    };
    co_return co_await admits(caller, std::move(lookup));
}

QCoro::Task<bool> SessionCheck::admits(const Caller &caller, Lookup lookup)
{
    const QString sessionId = caller.claims.value(QStringLiteral("session_id")).toString();
    if (sessionId.isEmpty() && !caller.claims.contains(QStringLiteral("session_id")))
        co_return true;
    const QString userId = caller.userId();
    if (QUuid::fromString(sessionId).isNull() || QUuid::fromString(userId).isNull())
        co_return false;
    const QString key = sessionId + u':' + userId;
    if (const std::optional<bool> known = remembered(key, Clock::now()))
        co_return *known;
    const std::optional<bool> live = co_await lookup(sessionId, userId);
    // Without an answer the request goes on: everything it could reach needs the same database, which will
    // refuse it in its own words. Nothing is remembered, so the next request asks again.
    if (!live)
        co_return true;
    remember(key, userId, *live, Clock::now());
    co_return *live;
}

void SessionCheck::forgetUser(const QString &userId)
{
    const std::lock_guard lock(m_mutex);
    m_answers.removeIf([&userId](const auto &entry) { return entry.value().userId == userId; });
}

std::optional<bool> SessionCheck::remembered(const QString &key, Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_answers.constFind(key);
    if (found == m_answers.cend() || now - found->checkedAt >= m_believeFor)
        return std::nullopt;
    return found->live;
}

void SessionCheck::remember(const QString &key, const QString &userId, bool live, Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    if (m_answers.size() >= m_sweepAt) {
        m_answers.removeIf([&](const auto &entry) { return now - entry.value().checkedAt >= m_believeFor; });
        m_sweepAt = qMax<qsizetype>(1024, m_answers.size() * 2);
    }
    m_answers.insert(key, Answer{live, userId, now});
}

} // namespace korvan::gateway

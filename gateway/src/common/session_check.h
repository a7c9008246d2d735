#pragma once

#include "common/caller.h"
#include "db/pg_pool.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace korvan::gateway {

// Whether the session an access token was issued for still exists: a signed-out or revoked session's token
// must stop working before it expires. One per process, shared by every thread and service; answers are
// believed for a few seconds so that a busy client costs one lookup per interval, not one per request.
class SessionCheck final
{
public:
    using Clock = std::chrono::steady_clock;
    // Asks whether the session exists for the user; nothing when no answer could be had.
    using Lookup = std::function<QCoro::Task<std::optional<bool>>(QString sessionId, QString userId)>;
    struct SessionRef
    {
        QString sessionId;
        QString userId;
    };
    // The same for several sessions at once, an answer for each in their order.
    using BatchLookup = std::function<QCoro::Task<std::optional<QList<bool>>>(QList<SessionRef> sessions)>;

    explicit SessionCheck(std::chrono::milliseconds believeFor);

    // True for a token that names no session (the project's keys) and for one whose session still exists.
    // The lookup runs on the caller's pool; the shared table is locked only around reading and writing it.
    QCoro::Task<bool> admits(PgPool &pool, const Caller &caller);
    QCoro::Task<bool> admits(const Caller &caller, Lookup lookup);
    // Whether each caller may still be used, every distinct session asked afresh in one lookup whatever is
    // remembered: for connections that outlive many intervals. The answers are remembered for the requests that
    // follow. Everyone is admitted when no answer could be had.
    QCoro::Task<QList<bool>> recheck(PgPool &pool, QList<Caller> callers);
    QCoro::Task<QList<bool>> recheck(QList<Caller> callers, BatchLookup lookup);
    // Drops what is known about a user's sessions, after this process ended some of them.
    void forgetUser(const QString &userId);

    // What the services answer for a token whose session has ended.
    static QString endedMessage();

private:
    struct Answer
    {
        bool live = false;
        QString userId;
        Clock::time_point checkedAt;
    };
    static QCoro::Task<std::optional<QList<bool>>> lookUp(PgPool &pool, QList<SessionRef> sessions);
    static QCoro::Task<std::optional<bool>> lookUpOne(PgPool &pool, SessionRef session);
    std::optional<bool> remembered(const QString &key, Clock::time_point now);
    void remember(const QString &key, const QString &userId, bool live, Clock::time_point now);

    const std::chrono::milliseconds m_believeFor;
    std::mutex m_mutex;
    QHash<QString, Answer> m_answers;
    qsizetype m_sweepAt = 1024;
};

} // namespace korvan::gateway

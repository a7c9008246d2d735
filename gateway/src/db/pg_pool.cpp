/*
 * Lends connections to coroutines within a size limit, part of which requests may not use.
 * acquire() reuses the connection returned last, else opens one, else queues; a lease hands its
 * connection back when it ends, and that wakes a waiter the budget admits. Waking reserves
 * nothing: the resumed coroutine loops and checks the budget again. m_open counts idle, lent and
 * connecting connections, m_budget only the last two, so dropping an idle one changes m_open
 * alone.
 */
#include "db/pg_pool.h"

#include "common/log_text.h"
#include "db/db_unavailable.h"

#include <QTimer>

#include <algorithm>

namespace korvan::gateway {

PgLease::PgLease(PgPool *pool, PgConnection *connection, PoolPurpose purpose)
    : m_pool(pool), m_connection(connection), m_purpose(purpose)
{
}

// Both pointers are emptied in the source, so its destructor gives nothing back and the connection
// returns to the pool once.
PgLease::PgLease(PgLease &&other) noexcept
    : m_pool(std::exchange(other.m_pool, nullptr)),
      m_connection(std::exchange(other.m_connection, nullptr)),
      m_purpose(other.m_purpose)
{
}

PgLease &PgLease::operator=(PgLease &&other) noexcept
{
    if (this != &other) {
        // The connection held so far goes back first, or it would stay counted as lent.
        release();
        m_pool = std::exchange(other.m_pool, nullptr);
        m_connection = std::exchange(other.m_connection, nullptr);
        m_purpose = other.m_purpose;
    }
    return *this;
}

PgLease::~PgLease()
{
    release();
}

void PgLease::release()
{
    if (m_pool && m_connection)
        m_pool->giveBack(m_connection, m_purpose);
    m_pool = nullptr;
    m_connection = nullptr;
}

PgPool::PgPool(QByteArray conninfo, int size, QObject *parent)
    : PgPool(std::move(conninfo), PoolLimits{.size = size}, parent)
{
}

PgPool::PgPool(QByteArray conninfo, PoolLimits limits, QObject *parent)
    : QObject(parent), m_conninfo(std::move(conninfo)), m_limits(limits)
{
    // Raised before the reserve is clamped, because the clamp's upper bound, size - 1, must not
    // fall below 0. A size of 0 with a reserve of 2 becomes 1 and 0.
    m_limits.size = qMax(1, m_limits.size);
    // Requests always keep at least one connection of their own.
    m_limits.reserve = std::clamp(m_limits.reserve, 0, m_limits.size - 1);
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, [this] { expireWaits(); });
}

// Deletes idle connections only. A lease keeps a plain pointer to the pool and calls it on
// release, so leases must end first.
PgPool::~PgPool()
{
    for (PgConnection *connection : m_idle)
        delete connection;
}

void PgPool::take(PoolPurpose purpose)
{
    ++m_budget.leased;
    if (purpose == PoolPurpose::Request)
        ++m_budget.leasedForRequests;
}

void PgPool::untake(PoolPurpose purpose)
{
    --m_budget.leased;
    if (purpose == PoolPurpose::Request)
        --m_budget.leasedForRequests;
}

QCoro::Task<PgLease> PgPool::acquire(LeaseOptions options)
{
    const QDeadlineTimer deadline = options.deadline.value_or(requestDeadline());
    // Fixed before the loop, so a coroutine that has to queue again keeps its first time limit.
    // With a wait of 2000 ms but 500 ms left to the deadline, it waits 500 ms.
    const QDeadlineTimer waitUntil = std::min(deadline, QDeadlineTimer(m_limits.wait));
    for (;;) {
        if (m_budget.allows(options.purpose, m_limits)) {
            while (!m_idle.empty()) {
                PgConnection *connection = m_idle.back();
                m_idle.pop_back();
                connection->refreshStatus();
                if (!connection->isBroken()) {
                    take(options.purpose);
                    connection->setLimits(deadline, options.hangUp);
                    co_return PgLease(this, connection, options.purpose);
                }
                delete connection;
                --m_open;
            }
            if (m_open < m_limits.size) {
                // The slot is taken before connecting, so that concurrent callers do not open too many.
                take(options.purpose);
                ++m_open;
                std::unique_ptr<PgConnection> opened;
                try {
                    opened = co_await PgConnection::open(m_conninfo,
                                                         std::min(deadline, QDeadlineTimer(m_limits.connectTimeout)));
                } catch (...) {
                    // Both counts drop before wakeNext(), which tests the budget; the waiter it
                    // picks may then connect in this slot.
                    --m_open;
                    untake(options.purpose);
                    wakeNext();
                    throw;
                }
                opened->setLimits(deadline, options.hangUp);
                co_return PgLease(this, opened.release(), options.purpose);
            }
        }
        Wait wait{this, std::make_shared<Waiter>(Waiter{{}, options.purpose, waitUntil})};
        if (!co_await wait) {
            logFault("pool", "no connection came free in time");
            throw DbUnavailable(DbUnavailable::Reason::PoolTimeout);
        }
    }
}

void PgPool::dropIdle()
{
    m_open -= int(m_idle.size());
    for (PgConnection *connection : std::exchange(m_idle, {}))
        connection->deleteLater();
}

// Neither m_open nor the budget counts this connection; the caller owns it.
QCoro::Task<std::unique_ptr<PgConnection>> PgPool::openDedicated()
{
    co_return co_await PgConnection::open(m_conninfo, QDeadlineTimer(m_limits.connectTimeout));
}

void PgPool::Wait::await_suspend(std::coroutine_handle<> handle)
{
    waiter->handle = handle;
    pool->m_waiters.push_back(waiter);
    pool->armWaitTimer();
}

void PgPool::armWaitTimer()
{
    if (m_waiters.empty()) {
        m_waitTimer.stop();
        return;
    }
    const auto earliest = std::min_element(m_waiters.begin(), m_waiters.end(),
                                           [](const auto &a, const auto &b) { return a->until < b->until; });
    const auto due = std::chrono::milliseconds(qMax<qint64>(0, (*earliest)->until.remainingTime()));
    // A timer that ends sooner is kept: with 500 ms left on it, a wait due in 300 ms restarts it,
    // one due in 2000 ms does not.
    if (!m_waitTimer.isActive() || m_waitTimer.remainingTimeAsDuration() > due)
        m_waitTimer.start(due);
}

void PgPool::expireWaits()
{
    std::vector<std::shared_ptr<Waiter>> expired;
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if ((*it)->until.hasExpired()) {
            (*it)->timedOut = true;
            expired.push_back(*it);
            it = m_waiters.erase(it);
        } else {
            ++it;
        }
    }
    armWaitTimer();
    // Resumed after the queue is consistent again: a resumed acquire() may wait anew or give a connection back.
    for (const std::shared_ptr<Waiter> &waiter : expired)
        waiter->handle.resume();
}

// Picks the first waiter in the queue that the budget admits. With size 8, reserve 2 and six
// request leases out, a Priority waiter passes the Request waiters ahead of it. Erasing it from
// the queue keeps expireWaits() from resuming the same handle again.
void PgPool::wakeNext()
{
    const auto next = std::find_if(m_waiters.begin(), m_waiters.end(), [this](const std::shared_ptr<Waiter> &waiter) {
        return m_budget.allows(waiter->purpose, m_limits);
    });
    if (next == m_waiters.end())
        return;
    const std::shared_ptr<Waiter> waiter = *next;
    m_waiters.erase(next);
    // Resumed from the event loop, not from inside the lease's destructor that gave the connection back.
    QTimer::singleShot(0, this, [waiter] { waiter->handle.resume(); });
}

void PgPool::giveBack(PgConnection *connection, PoolPurpose purpose)
{
    untake(purpose);
    connection->setLimits(QDeadlineTimer(QDeadlineTimer::Forever), nullptr);
    // A connection still inside a transaction (a request that threw halfway) is not trusted again.
    if (!connection->isIdleOutsideTransaction()) {
        // The lease may end in a coroutine resumed by this connection's own socket notifier, so
        // deletion waits for the event loop. Lowering m_open lets acquire() open a replacement.
        connection->deleteLater();
        --m_open;
    } else {
        m_idle.push_back(connection);
    }
    wakeNext();
}

} // namespace korvan::gateway

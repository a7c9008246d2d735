#pragma once

#include "common/stop_signal.h"
#include "db/pg_connection.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace korvan::gateway {

class PgPool;

// Who asks for a connection. Sign-in and the health probe may also take the reserve, so that they still
// answer while REST requests hold every other connection.
enum class PoolPurpose { Request, Priority };

struct PoolLimits
{
    int size = 8;
    int reserve = 2;                                // connections only Priority callers may take
    std::chrono::milliseconds wait{2000};           // longest wait for a free connection
    std::chrono::milliseconds requestTimeout{6000}; // a lease's database work, its wait included
    std::chrono::milliseconds connectTimeout{5000};

    bool operator==(const PoolLimits &) const = default;
};

// How many connections are out, by purpose; decides whether one more may go.
struct PoolBudget
{
    int leased = 0;
    int leasedForRequests = 0;

    [[nodiscard]] bool allows(PoolPurpose purpose, const PoolLimits &limits) const
    {
        if (leased >= limits.size)
            return false;
        return purpose == PoolPurpose::Priority || leasedForRequests < limits.size - limits.reserve;
    }
};

struct LeaseOptions
{
    PoolPurpose purpose = PoolPurpose::Request;
    // Set for work done on behalf of an HTTP client: its hanging up cancels the running statement.
    std::shared_ptr<const StopSignal> hangUp;
    // The end of the whole piece of work; unset means the pool's request time-out from now.
    std::optional<QDeadlineTimer> deadline;
};

// A connection borrowed from the pool; it goes back when the lease dies, or is replaced when broken or left
// inside a transaction.
class PgLease final
{
public:
    PgLease() = default;
    PgLease(PgPool *pool, PgConnection *connection, PoolPurpose purpose);
    PgLease(PgLease &&other) noexcept;
    PgLease &operator=(PgLease &&other) noexcept;
    PgLease(const PgLease &) = delete;
    PgLease &operator=(const PgLease &) = delete;
    ~PgLease();

    PgConnection *operator->() const { return m_connection; }
    [[nodiscard]] PgConnection *get() const { return m_connection; }

private:
    void release();

    PgPool *m_pool = nullptr;
    PgConnection *m_connection = nullptr;
    PoolPurpose m_purpose = PoolPurpose::Request;
};

// Connections of one thread; not shared between threads.
class PgPool final : public QObject
{
    Q_OBJECT
public:
    PgPool(QByteArray conninfo, int size, QObject *parent = nullptr);
    PgPool(QByteArray conninfo, PoolLimits limits, QObject *parent = nullptr);
    ~PgPool() override;

    // Waits a bounded time for a free connection; throws DbUnavailable when none comes free or none can be
    // opened. The statements run on the lease stop at the options' deadline or when the client hangs up.
    QCoro::Task<PgLease> acquire(LeaseOptions options = {});
    // Closes every idle connection. After one connection was found dead the others most likely died with it
    // (a server restart), and a retry must not meet another of them.
    void dropIdle();
    // A connection of its own outside the pool (for LISTEN); throws DbUnavailable.
    QCoro::Task<std::unique_ptr<PgConnection>> openDedicated();
    [[nodiscard]] const QByteArray &conninfo() const { return m_conninfo; }
    [[nodiscard]] const PoolLimits &limits() const { return m_limits; }
    [[nodiscard]] QDeadlineTimer requestDeadline() const { return QDeadlineTimer(m_limits.requestTimeout); }

private:
    friend class PgLease;
    struct Waiter
    {
        std::coroutine_handle<> handle;
        PoolPurpose purpose = PoolPurpose::Request;
        QDeadlineTimer until;
        bool timedOut = false;
    };
    // Suspends an acquire() until a connection may go to it or its wait ends. Waiters are resumed from the
    // event loop, one at a time: a queued signal per waiter could fire twice for one wait and call into a
    // finished coroutine.
    struct Wait
    {
        PgPool *pool;
        std::shared_ptr<Waiter> waiter;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        bool await_resume() const noexcept { return !waiter->timedOut; }
    };
    void giveBack(PgConnection *connection, PoolPurpose purpose);
    void wakeNext();
    // One timer for all waits, set to the earliest end: a timer per wait would pile up under load.
    void armWaitTimer();
    void expireWaits();
    void take(PoolPurpose purpose);
    void untake(PoolPurpose purpose);

    QByteArray m_conninfo;
    PoolLimits m_limits;
    PoolBudget m_budget;
    int m_open = 0;
    std::vector<PgConnection *> m_idle;
    std::deque<std::shared_ptr<Waiter>> m_waiters;
    QTimer m_waitTimer;
};

} // namespace korvan::gateway

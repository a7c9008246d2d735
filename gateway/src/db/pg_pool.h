#pragma once

#include "db/pg_connection.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace korvan::gateway {

class PgPool;

// A connection borrowed from the pool; it goes back when the lease dies, or is replaced when broken or left
// inside a transaction.
class PgLease final
{
public:
    PgLease() = default;
    PgLease(PgPool *pool, PgConnection *connection);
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
};

class PgPool final : public QObject
{
    Q_OBJECT
public:
    PgPool(QByteArray conninfo, int size, QObject *parent = nullptr);
    ~PgPool() override;

    // Waits for a free connection when all are busy; throws std::runtime_error when none can be opened.
    QCoro::Task<PgLease> acquire();
    [[nodiscard]] const QByteArray &conninfo() const { return m_conninfo; }

private:
    friend class PgLease;
    // Suspends an acquire() until a connection comes back. Waiters are resumed one at a time from the event
    // loop: a queued signal per waiter could fire twice for one wait and call into a finished coroutine.
    struct Wait {
        PgPool *pool;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { pool->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    void giveBack(PgConnection *connection);
    PgConnection *openConnection();

    QByteArray m_conninfo;
    int m_size;
    int m_open = 0;
    std::vector<PgConnection *> m_idle;
    std::deque<std::coroutine_handle<>> m_waiters;
};

} // namespace korvan::gateway

#include "db/pg_pool.h"

#include <QTimer>

namespace korvan::gateway {

PgLease::PgLease(PgPool *pool, PgConnection *connection)
    : m_pool(pool)
    , m_connection(connection)
{
}

PgLease::PgLease(PgLease &&other) noexcept
    : m_pool(std::exchange(other.m_pool, nullptr))
    , m_connection(std::exchange(other.m_connection, nullptr))
{
}

PgLease &PgLease::operator=(PgLease &&other) noexcept
{
    if (this != &other) {
        release();
        m_pool = std::exchange(other.m_pool, nullptr);
        m_connection = std::exchange(other.m_connection, nullptr);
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
        m_pool->giveBack(m_connection);
    m_pool = nullptr;
    m_connection = nullptr;
}

PgPool::PgPool(QByteArray conninfo, int size, QObject *parent)
    : QObject(parent)
    , m_conninfo(std::move(conninfo))
    , m_size(size)
{
}

PgPool::~PgPool()
{
    for (PgConnection *connection : m_idle)
        delete connection;
}

PgConnection *PgPool::openConnection()
{
    auto *connection = new PgConnection(m_conninfo);
    ++m_open;
    return connection;
}

QCoro::Task<PgLease> PgPool::acquire()
{
    for (;;) {
        while (!m_idle.empty()) {
            PgConnection *connection = m_idle.back();
            m_idle.pop_back();
            if (!connection->isBroken())
                co_return PgLease(this, connection);
            delete connection;
            --m_open;
        }
        if (m_open < m_size)
            co_return PgLease(this, openConnection());
        co_await Wait{this};
    }
}

void PgPool::giveBack(PgConnection *connection)
{
    // A connection still inside a transaction (a request that threw halfway) is not trusted again.
    if (!connection->isIdleOutsideTransaction()) {
        connection->deleteLater();
        --m_open;
    } else {
        m_idle.push_back(connection);
    }
    if (m_waiters.empty())
        return;
    const std::coroutine_handle<> waiter = m_waiters.front();
    m_waiters.pop_front();
    // Resumed from the event loop, not from inside the lease's destructor that gave the connection back.
    QTimer::singleShot(0, this, [waiter] { waiter.resume(); });
}

} // namespace korvan::gateway

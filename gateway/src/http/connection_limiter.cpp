/*
 * Keeps a count of open connections per client address: admitting a connection raises it, and
 * destroying the returned ticket lowers it. The limiter and its tickets share one mutex-guarded
 * table, so a ticket can be released on another thread or after the limiter has gone.
 */
#include "http/connection_limiter.h"

namespace korvan::gateway {

struct ConnectionLimiter::Ticket::Counts
{
    std::mutex mutex;
    QHash<QHostAddress, int> open;
};

ConnectionLimiter::Ticket::Ticket(std::shared_ptr<Counts> counts, QHostAddress address)
    : m_counts(std::move(counts)), m_address(std::move(address))
{
}

ConnectionLimiter::Ticket::~Ticket()
{
    const std::lock_guard lock(m_counts->mutex);
    const auto entry = m_counts->open.find(m_address);
    // Erasing at zero keeps departed addresses from piling up in the table.
    if (entry != m_counts->open.end() && --*entry <= 0)
        m_counts->open.erase(entry);
}

ConnectionLimiter::ConnectionLimiter(int perAddress)
    : m_counts(std::make_shared<Ticket::Counts>()), m_perAddress(perAddress)
{
}

std::shared_ptr<ConnectionLimiter::Ticket> ConnectionLimiter::admit(const QHostAddress &address)
{
    {
        const std::lock_guard lock(m_counts->mutex);
        int &open = m_counts->open[address];
        if (open >= m_perAddress)
            return nullptr;
        ++open;
    }
    return std::shared_ptr<Ticket>(new Ticket(m_counts, address));
}

} // namespace korvan::gateway

#pragma once

#include <QHash>
#include <QHostAddress>

#include <memory>
#include <mutex>

namespace korvan::gateway {

// Counts the open connections of each client address across every serving thread, so that one client
// cannot take all the gateway's sockets and memory.
class ConnectionLimiter final
{
public:
    // Held for as long as the connection is open; the address's count drops when the last copy goes.
    class Ticket final
    {
    public:
        ~Ticket();
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;

    private:
        friend class ConnectionLimiter;
        struct Counts;
        Ticket(std::shared_ptr<Counts> counts, QHostAddress address);
        std::shared_ptr<Counts> m_counts;
        QHostAddress m_address;
    };

    explicit ConnectionLimiter(int perAddress);

    // Nothing when the address already holds its share.
    [[nodiscard]] std::shared_ptr<Ticket> admit(const QHostAddress &address);

private:
    std::shared_ptr<Ticket::Counts> m_counts;
    int m_perAddress;
};

} // namespace korvan::gateway

#pragma once

#include <QByteArrayView>

#include <stdexcept>

namespace korvan::gateway {

// The database could not be reached in time: no connection could be opened, none came free within the
// pool's wait, or the work ran past its deadline. Its text is the same for everyone; what libpq said goes to the log only.
class DbUnavailable final : public std::runtime_error
{
public:
    enum class Reason { ConnectFailed, PoolTimeout, TimedOut };

    explicit DbUnavailable(Reason reason)
        : std::runtime_error(reason == Reason::PoolTimeout ? "no database connection came free in time"
                             : reason == Reason::TimedOut  ? "the database did not answer in time"
                                                           : "database unavailable")
        , m_reason(reason)
    {
    }
    [[nodiscard]] Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// Writes a database fault to the gateway's log, cut short: driver text may name hosts and ports and must
// never reach an answer, and an unbounded text must not flood the log.
void logDatabaseFault(QByteArrayView context, QByteArrayView detail);

} // namespace korvan::gateway

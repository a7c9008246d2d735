#pragma once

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
                                                           : "database unavailable"),
          m_reason(reason)
    {
    }
    [[nodiscard]] Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

} // namespace korvan::gateway

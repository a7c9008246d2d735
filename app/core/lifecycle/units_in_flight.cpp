/*
 * Keeps one count for two sources, the client's writes and the tickets of saves, both passing
 * through began() and ended(). Each beginning needs exactly one end, or the count never returns to
 * zero.
 */
#include "core/lifecycle/units_in_flight.h"

#include "core/di/service_locator.h"

#include <supabase/client.h>

#include <utility>

namespace korvan {

UnitsInFlight::Ticket::Ticket(std::shared_ptr<UnitsInFlight> units) : m_units(std::move(units))
{
    if (m_units)
        m_units->began();
}

UnitsInFlight::Ticket::~Ticket()
{
    end();
}

UnitsInFlight::Ticket &UnitsInFlight::Ticket::operator=(Ticket &&other) noexcept
{
    if (this != &other) {
        // The unit held so far ends here, before its pointer is overwritten; otherwise its end
        // would never be counted.
        end();
        m_units = std::move(other.m_units);
        m_exceptionsBefore = other.m_exceptionsBefore;
        m_failed = other.m_failed;
    }
    return *this;
}

void UnitsInFlight::Ticket::end()
{
    // A ticket moved from holds no pointer and ends nothing. A ticket taken during one unwinding
    // stores 1, so only a second exception in flight marks it failed.
    if (m_units)
        m_units->ended(m_failed || std::uncaught_exceptions() > m_exceptionsBefore);
}

std::shared_ptr<UnitsInFlight> UnitsInFlight::over(supabase::Client &client)
{
    auto units = std::make_shared<UnitsInFlight>();
    client.transport().watchWrites(units);
    return units;
}

UnitsInFlight::Ticket UnitsInFlight::enter()
{
    // Without a registered count the ticket is empty, and the save runs uncounted.
    return Ticket(sl().isRegistered<UnitsInFlight>() ? sl().get<UnitsInFlight>() : nullptr);
}

void UnitsInFlight::writeSent()
{
    began();
}

void UnitsInFlight::writeEnded(bool succeeded)
{
    ended(!succeeded);
}

void UnitsInFlight::began()
{
    ++m_count;
}

void UnitsInFlight::ended(bool failed)
{
    // Recorded before the count drops, so whoever hears allEnded() already finds this failure in
    // failures().
    if (failed) {
        ++m_failures;
        Q_EMIT unitFailed();
    }
    if (--m_count == 0)
        Q_EMIT allEnded();
}

} // namespace korvan

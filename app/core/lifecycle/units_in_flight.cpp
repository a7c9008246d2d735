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
    if (m_units)
        m_units->ended();
}

UnitsInFlight::Ticket &UnitsInFlight::Ticket::operator=(Ticket &&other) noexcept
{
    if (this != &other) {
        if (m_units)
            m_units->ended();
        m_units = std::move(other.m_units);
    }
    return *this;
}

std::shared_ptr<UnitsInFlight> UnitsInFlight::over(supabase::Client &client)
{
    auto units = std::make_shared<UnitsInFlight>();
    client.transport().watchWrites(units);
    return units;
}

UnitsInFlight::Ticket UnitsInFlight::enter()
{
    return Ticket(sl().isRegistered<UnitsInFlight>() ? sl().get<UnitsInFlight>() : nullptr);
}

void UnitsInFlight::writeSent()
{
    began();
}

void UnitsInFlight::writeEnded()
{
    ended();
}

void UnitsInFlight::began()
{
    ++m_count;
}

void UnitsInFlight::ended()
{
    if (--m_count == 0)
        Q_EMIT allEnded();
}

} // namespace korvan

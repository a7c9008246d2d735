#include "core/lifecycle/units_in_flight.h"

#include "core/di/service_locator.h"

#include <utility>

namespace korvan {

UnitsInFlight::Ticket::Ticket(std::shared_ptr<UnitsInFlight> units) : m_units(std::move(units))
{
    if (m_units)
        ++m_units->m_count;
}

UnitsInFlight::Ticket::~Ticket()
{
    if (m_units && --m_units->m_count == 0)
        Q_EMIT m_units->allEnded();
}

UnitsInFlight::Ticket UnitsInFlight::enter()
{
    return Ticket(sl().isRegistered<UnitsInFlight>() ? sl().get<UnitsInFlight>() : nullptr);
}

} // namespace korvan

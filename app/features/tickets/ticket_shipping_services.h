#pragma once

#include "features/tickets/blocs/ticket_shipping_cubit.h"

namespace korvan {

class ServiceLocator;

// The shipping repository, DDT layout and printer, registered by the tickets module.
void registerTicketShippingServices(ServiceLocator &registry);

// What a new shipping holder takes from the registry; the company and numbering are the session's at each use.
[[nodiscard]] TicketShippingSources ticketShippingServices();

} // namespace korvan

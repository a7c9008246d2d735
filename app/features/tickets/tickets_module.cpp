#include "features/tickets/tickets_module.h"

#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "features/company/data/document_sequence_repository.h"
#include "features/tickets/data/ticket_repository.h"
#include "features/tickets/ticket_shipping_services.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule ticketsModule()
{
    return {
        .name = u"tickets"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<TicketRepository>([] {
                    return std::make_shared<TicketRepository>(sl().get<supabase::Client>(),
                                                              sl().get<DocumentSequenceRepository>(),
                                                              sessionCompanyId, sessionStoreId);
                });
                registerTicketShippingServices(registry);
            },
    };
}

} // namespace korvan

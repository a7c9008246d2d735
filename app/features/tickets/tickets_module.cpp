#include "features/tickets/tickets_module.h"

#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "features/company/data/document_sequence_repository.h"
#include "features/tickets/data/ticket_pdf_service.h"
#include "features/tickets/data/ticket_repository.h"
#include "features/tickets/ui/ticket_pdf_printer.h"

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
                // Receipts and labels carry the session's company as it is at each print.
                registry.registerLazySingleton<TicketPdfService>([] {
                    return std::make_shared<TicketPdfService>(
                        [] { return sl().get<SessionCubit>()->state().company.value_or(CompanyModel()); });
                });
                registry.registerLazySingleton<TicketPdfPrinter>(
                    [] { return TicketPdfPrinter::forThisRun(sl().get<TicketPdfService>()); });
            },
    };
}

} // namespace korvan

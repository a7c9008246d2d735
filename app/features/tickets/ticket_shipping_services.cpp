/*
 * Registers what shipping tickets needs and bundles it for a shipping holder. The registrations
 * only store factories, so the client, repositories and layout service are looked up when an
 * object is first asked for. ticketShippingServices() then resolves the repository, numbering,
 * layout and printer at once, while the company, ticket list and main window notices are looked up
 * inside callbacks at each use.
 */
#include "features/tickets/ticket_shipping_services.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/root/main_window_notices.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/data/attachments_repository.h"
#include "features/company/data/document_sequence_repository.h"
#include "features/tickets/blocs/ticket_list_cubit.h"
#include "features/tickets/data/ticket_shipping_pdf_service.h"
#include "features/tickets/ui/ddt_printers.h"

#include <supabase/client.h>

#include <QUuid>

namespace korvan {

void registerTicketShippingServices(ServiceLocator &registry)
{
    registry.registerLazySingleton<TicketsShippingRepository>([] {
        return std::make_shared<TicketsShippingRepository>(sl().get<supabase::Client>(),
                                                           sl().get<AttachmentsRepository>(), sessionCompanyId);
    });
    registry.registerLazySingleton<TicketShippingPdfService>(
        [] { return std::make_shared<TicketShippingPdfService>(); });
    registry.registerLazySingleton<DdtPrinter>(
        [] { return TargetDdtPrinter::forThisRun(sl().get<TicketShippingPdfService>()); });
}

TicketShippingSources ticketShippingServices()
{
    // Captured by the numbering callback below, which thereby keeps the repository alive for as
    // long as the sources are held.
    std::shared_ptr<DocumentSequenceRepository> sequences = sl().get<DocumentSequenceRepository>();
    return TicketShippingSources{
        .shipping = sl().get<TicketsShippingRepository>(),
        .nextNumber = [sequences](QString docType) { return sequences->getNextDocumentNumber(std::move(docType)); },
        .company = [] { return sl().get<SessionCubit>()->state().company; },
        .pdf = sl().get<TicketShippingPdfService>(),
        .printer = sl().get<DdtPrinter>(),
        .newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
        .shipped =
            [](const QStringList &) {
                // The ids passed in are not needed, since the list is loaded again as a whole. The
                // selection is cleared first, so the tickets just shipped do not stay selected
                // during the reload.
                const std::shared_ptr<TicketListCubit> list = sl().get<TicketListCubit>();
                list->clearSelection();
                launch(list->loadTickets(true));
            },
        // The sheet is gone by then: the program's main window says it, in front or not.
        .tell = [](const QString &text,
                   bool failure) { sl().get<MainWindowNotices>()->tell(text, failure ? kSnackRed : kSnackGreen); },
    };
}

} // namespace korvan

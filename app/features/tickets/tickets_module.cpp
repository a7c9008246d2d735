/*
 * Describes the tickets feature to the program: its services, the ticket list shared at the root,
 * its three routes and its menu entry. The list page opens the form by route name, with a ticket
 * or a creator as the extra, and the form opens the workbench in the same way with a work session.
 * One TicketListCubit from the registry serves the page, the root providers and the reloads after
 * work or shipping, so a change made through one is seen by the others.
 */
#include "features/tickets/tickets_module.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/root/root_providers.h"
#include "core/time/clock.h"
#include "features/attachments/attachments.h"
#include "features/attachments/attachments_module.h"
#include "features/company/data/document_sequence_repository.h"
#include "features/master_data/staff/staff.h"
#include "features/tickets/blocs/ticket_list_cubit.h"
#include "features/tickets/blocs/ticket_work_session.h"
#include "features/tickets/data/ticket_pdf_service.h"
#include "features/tickets/data/ticket_repository.h"
#include "features/tickets/ticket_form_route.h"
#include "features/tickets/ticket_shipping_services.h"
#include "features/tickets/ui/shipping_document_files.h"
#include "features/tickets/ui/ticket_list_screen.h"
#include "features/tickets/ui/ticket_pdf_printer.h"
#include "features/tickets/ui/ticket_shipping_modal.h"
#include "features/tickets/ui/ticket_workspace_screen.h"
#include "features/tracking/data/tracking_repository.h"

#include <supabase/client.h>

#include <QPointer>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the route, the menu entry and the workbench's way back, so that the three cannot drift
// apart.
const QString kListPath = u"/tickets"_s;

RoutePage ticketListPage(AppRouter &router, const RouteState &, QWidget *parent)
{
    const QPointer<AppRouter> target = &router;
    TicketListScreen::Actions actions{
        .newTicket =
            [target](QWidget *page) {
                // Who opens the ticket is asked first; nobody chosen, or the page gone with its picker, no form.
                const QPointer<AppRouter> navigation = target;
                // Local guarded copies matter here: the action belongs to the page, and if the
                // page is destroyed while the picker is open, what the lambda captured goes with
                // it. After the picker only these locals may be read.
                const QPointer<QWidget> shown = page;
                if (!navigation)
                    return false;
                const std::optional<StaffMemberModel> creator =
                    getStaffMember(page, *navigation->session(), sl().get<StaffCubit>());
                // Checked again after the picker, because the page or the router can disappear
                // while it waits for an answer. False tells the caller that no form was opened.
                if (!creator || !shown || !navigation)
                    return false;
                // The id "new" marks a ticket not stored yet, and the extra carries the chosen
                // member to the form, whose route reads it as the creator.
                navigation->pushNamed(u"ticket-form"_s, {{u"id"_s, u"new"_s}}, {},
                                      RouteExtra(NewRecordExtra{*creator}));
                return true;
            },
        .list = {
            .openTicket =
                [target](const TicketModel &ticket) {
                    // The ticket travels as the extra, so the form starts from the row already in
                    // hand. A row without an id has no address and is ignored.
                    if (target && ticket.id)
                        target->pushNamed(u"ticket-form"_s, {{u"id"_s, *ticket.id}}, {}, RouteExtra(ticket));
                },
            .openDocument =
                [](QWidget *list, const ShippingDocumentModel &document) {
                    openShippingDocumentFiles(
                        list, document,
                        [](QString id) { return makeAttachmentsBloc(id, AttachmentParentType::shippingDocument); },
                        attachmentServicesFromRegistry());
                },
            // The shipment itself clears the selection and refreshes the list once stored, also when its sheet
            // was closed before it ended.
            .ship = [](QWidget *list, std::vector<TicketModel> tickets) { showTicketShippingModal(list, tickets); },
        },
    };
    auto *screen = new TicketListScreen(sl().get<TicketListCubit>(), Clock::system(), std::move(actions), parent);
    // No holders are handed to the page: the list belongs to the registry and has to survive the
    // page being closed.
    return RoutePage{.widget = screen};
}

RoutePage ticketWorkspacePage(AppRouter &router, const RouteState &state, QWidget *parent)
{
    const QPointer<AppRouter> target = &router;
    const auto back = [target] {
        // Goes back to the page below, usually the form that opened the bench, or to the list when
        // pop() reports there was nothing to go back to.
        if (target && !target->pop())
            target->go(kListPath);
    };
    // The work session exists only in the extra, as live callbacks that an address cannot carry.
    // Reaching the path by its id alone, or with an incomplete session, therefore shows the
    // expired page.
    const auto *session = std::any_cast<TicketWorkSession>(&state.extra);
    if (!session || !session->isComplete())
        return RoutePage{.widget = expiredWorkSessionPage(back, parent)};
    TicketWorkspaceScreen::Actions actions{
        .paused = back,
        .completed =
            [target] {
                // The reload does not depend on the router: the shared list is refreshed even when
                // there is nowhere left to navigate.
                launch(sl().get<TicketListCubit>()->loadTickets(true));
                if (target)
                    target->goNamed(u"home"_s);
            },
    };
    return RoutePage{.widget = new TicketWorkspaceScreen(*session, std::move(actions), parent)};
}

} // namespace

FeatureModule ticketsModule()
{
    // The route names below are the keys pushNamed() uses, here and in the form's route; renaming
    // one means changing its callers too. The workbench and form paths carry an :id that those
    // callers must supply.
    return {
        .name = u"tickets"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                // Runs when the repository is first requested. The company and store are passed as
                // functions, not as values fixed at registration.
                registry.registerLazySingleton<TicketRepository>([] {
                    return std::make_shared<TicketRepository>(sl().get<supabase::Client>(),
                                                              sl().get<DocumentSequenceRepository>(), sessionCompanyId,
                                                              sessionStoreId);
                });
                registerTicketShippingServices(registry);
                // Receipts and labels carry the session's company as it is at each print.
                registry.registerLazySingleton<TicketPdfService>([] {
                    return std::make_shared<TicketPdfService>(
                        [] { return sl().get<SessionCubit>()->state().company.value_or(CompanyModel()); });
                });
                registry.registerLazySingleton<TicketPdfPrinter>(
                    [] { return TicketPdfPrinter::forThisRun(sl().get<TicketPdfService>()); });
                // The same object under its interface: the form asks for a TicketPrinter and gets
                // the one TicketPdfPrinter.
                registry.registerLazySingleton<TicketPrinter>([] { return sl().get<TicketPdfPrinter>(); });
                // One list for the whole run, so that its filters, pages and selection outlive the page.
                registry.registerLazySingleton<TicketListCubit>([] {
                    return std::make_shared<TicketListCubit>(
                        TicketListSources::of(sl().get<TicketRepository>(), sl().get<TrackingRepository>()));
                });
            },
        .provideRootHolders =
            [](RootProviders &providers) {
                // Hands out the registry's own instance, so resetting it through the providers
                // also resets what the shipping and form code reload.
                providers.provide<TicketListCubit>([] { return sl().get<TicketListCubit>(); });
            },
        // A new sign-in never sees the list, filters or selection of the one before.
        .onSignedIn =
            [](RootProviders &providers) {
                // The hook tolerates root providers that hold no list; there is then nothing to
                // start over.
                if (providers.provides<TicketListCubit>())
                    providers.read<TicketListCubit>()->startOver();
            },
        .routes = {{kListPath, u"tickets"_s, true, ticketListPage},
                   {u"/tickets/workspace/:id"_s, u"ticket-workspace"_s, false, ticketWorkspacePage},
                   {u"/tickets/form/:id"_s, u"ticket-form"_s, false, ticketFormPage}},
        .menuEntries = {{.label = u"Assistenza"_s,
                         .routeName = u"tickets"_s,
                         .path = kListPath,
                         .group = MenuGroup::operations,
                         .position = 20}},
    };
}

} // namespace korvan

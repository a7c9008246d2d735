/*
 * Builds the ticket form's page from a route: it settles the ticket's id, makes the ticket, files
 * and timeline holders, and wires the screen to the router, the session and the registry. The
 * route's extra decides the start, either a ticket to show or the member creating a new one.
 * Opening the workbench passes the form's own ticket holder along, so both pages work on one
 * state, and the form is told when it is the current page again.
 */
#include "features/tickets/ticket_form_route.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "features/attachments/attachments.h"
#include "features/attachments/attachments_module.h"
#include "features/customers/customer_section.h"
#include "features/customers/data/customer_repository.h"
#include "features/master_data/products/model_section.h"
#include "features/master_data/staff/staff.h"
#include "features/tickets/blocs/ticket_form_cubit.h"
#include "features/tickets/blocs/ticket_list_cubit.h"
#include "features/tickets/blocs/ticket_work_session.h"
#include "features/tickets/data/ticket_repository.h"
#include "features/tickets/ui/delivery_picker.h"
#include "features/tickets/ui/ticket_form_screen.h"
#include "features/tickets/ui/ticket_printer.h"
#include "features/tracking/blocs/tracking_cubit.h"
#include "features/tracking/data/tracking_repository.h"

#include <QPointer>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The bench works on the form's own holder and hands its outcome back as the failure's text.
TicketWorkSession workSessionOf(const std::shared_ptr<TicketFormCubit> &cubit)
{
    // The ticket is read through a weak pointer at each call, so the bench sees the holder's
    // present state and not a snapshot. Should the holder be gone, it gets a default ticket, which
    // has no id. The holder member and the pause and complete callbacks own the holder, and so
    // keep it alive as long as the session is.
    const std::weak_ptr<TicketFormCubit> weak = cubit;
    return {
        .holder = cubit,
        .ticket =
            [weak] {
                const auto held = weak.lock();
                return held ? held->state().ticket : TicketModel();
            },
        .pause = [cubit](TicketStatus status, QString notes) { return cubit->pauseTicket(status, std::move(notes)); },
        .complete = [cubit](TicketResult result, double price) { return cubit->completeTicket(result, price); },
    };
}

std::optional<StaffMemberModel> creatorOf(const RouteState &state)
{
    // The pointer form of any_cast gives null for another type instead of throwing, so an extra
    // carrying a ticket, or no extra, simply yields no creator.
    if (const auto *extra = std::any_cast<NewRecordExtra>(&state.extra))
        return extra->createdBy;
    return std::nullopt;
}

} // namespace

RoutePage ticketFormPage(AppRouter &router, const RouteState &state, QWidget *parent)
{
    // Points into the route's extra and is null when that holds no ticket. It must not be kept
    // beyond this call, which is why the holder and the screen are each given a copy.
    const TicketModel *given = std::any_cast<TicketModel>(&state.extra);
    const std::optional<QString> ticketId = resolveRouteId(state, given ? given->id : std::nullopt);
    auto cubit = std::make_shared<TicketFormCubit>(
        TicketFormSources::of(sl().get<TicketRepository>(), sl().get<CustomerRepository>(),
                              sl().get<TrackingRepository>(), sessionCompanyId, sessionStoreId),
        creatorOf(state), given ? std::optional(*given) : std::nullopt);
    auto files = makeAttachmentsBloc(ticketId, AttachmentParentType::ticket);

    // The pickers offer what the company has now. The timeline is the page's own: its section reads the
    // entries of the ticket it shows once the ticket has an id.
    reloadPickerCustomers();
    const auto products = sl().get<ProductsCubit>();
    launch(products->loadBrands());
    launch(products->loadModels());
    const auto timeline =
        std::make_shared<TrackingCubit>(TrackingSources::of(sl().get<TrackingRepository>()), sessionCompanyId);

    // The actions below can run after the router is destroyed; the guarded pointer then reads
    // null, and each of them that navigates checks it first.
    const QPointer<AppRouter> target = &router;
    const std::shared_ptr<SessionCubit> session = router.session();
    TicketFormScreen::Services services{
        .customers = customerSectionServices(),
        .products = products,
        .staff = sl().get<StaffCubit>(),
        .session = session,
        .timeline = timeline,
        .files = files,
        .attachments = attachmentServicesFromRegistry(),
        .printer = sl().get<TicketPrinter>(),
    };
    // The actions are built before the screen exists, so they share this cell, which is filled
    // right after the screen is constructed. It turns null by itself when the screen is deleted.
    auto screenHolder = std::make_shared<QPointer<QWidget>>();
    TicketFormScreen::Actions actions{
        .close =
            [target] {
                if (target && !target->pop())
                    target->go(u"/tickets"_s);
            },
        .openWorkspace =
            [target, cubit, screenHolder](std::function<void()> returned) {
                // The workbench's address needs an id, so a new ticket that has not been stored
                // yet opens nothing.
                if (!target || !cubit->state().ticket.id)
                    return;
                target->pushNamed(u"ticket-workspace"_s, {{u"id"_s, *cubit->state().ticket.id}}, {},
                                  RouteExtra(workSessionOf(cubit)));
                // Back on the form once the bench's page is gone from above it.
                auto watch = std::make_shared<QMetaObject::Connection>();
                *watch = QObject::connect(target.data(), &AppRouter::locationChanged, *screenHolder,
                                          [target, screenHolder, watch, returned = std::move(returned)] {
                                              // Location changes while the bench or another page
                                              // is on top are passed over; the wait ends only when
                                              // the form itself is current.
                                              if (!target || target->currentPage() != screenHolder->data())
                                                  return;
                                              // Disconnecting first makes one opening report one
                                              // return, whatever navigation the callback starts.
                                              // The connection sits in a shared cell because the
                                              // lambda has to hold it before connect() has
                                              // returned it.
                                              QObject::disconnect(*watch);
                                              returned();
                                          });
            },
        .actingMember = [session](QWidget *page) { return getStaffMember(page, *session, sl().get<StaffCubit>()); },
        .pickDateTime = pickDeliveryDateTime,
        .labelFormat =
            [session] {
                const auto &company = session->state().company;
                return company ? company->labelFormat : LabelFormat::none;
            },
        .reloadList = [] { launch(sl().get<TicketListCubit>()->loadTickets(true)); },
    };
    auto *screen = new TicketFormScreen(cubit, given ? std::optional(*given) : std::nullopt, ticketId,
                                        std::move(services), std::move(actions), parent);
    *screenHolder = screen;
    // The page holds the three objects made for it here; the products and staff holders come from
    // the registry and are not listed.
    return RoutePage{.widget = screen, .holders = {cubit, files, timeline}, .recordId = ticketId};
}

} // namespace korvan

/*
 * Puts the home page together and registers its route and menu entry. homePage takes the session's
 * ids, makes one cubit for each card from the repositories in the service locator, and hands the
 * page three things: holders to start and stop, factories that build the cards, and actions for
 * new records, new notes and the store choice. The cards and the holders share the same cubits, so
 * what a holder starts is what its card draws. The route gets the cubits too, to close them.
 */
#include "features/home/home_module.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/time/clock.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "features/home/blocs/dashboard_daily_ricontatti_cubit.h"
#include "features/home/blocs/dashboard_expiring_contracts_cubit.h"
#include "features/home/blocs/dashboard_note_list_cubit.h"
#include "features/home/blocs/dashboard_store_operation_list_cubit.h"
#include "features/home/blocs/dashboard_store_ticket_list_cubit.h"
#include "features/home/blocs/dashboard_task_list_cubit.h"
#include "features/home/ui/dashboard_daily_ricontatti_card.h"
#include "features/home/ui/dashboard_expiring_contracts_card.h"
#include "features/home/ui/dashboard_note_list_card.h"
#include "features/home/ui/dashboard_store_operation_list_card.h"
#include "features/home/ui/dashboard_store_ticket_list_card.h"
#include "features/home/ui/dashboard_task_list_card.h"
#include "features/home/ui/home_screen.h"
#include "features/home/ui/store_selector_dialog.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/staff/staff.h"
#include "features/notes/data/notes_repository.h"
#include "features/operations/data/operations_repository.h"
#include "features/targets/blocs/dashboard_target_progress_cubit.h"
#include "features/targets/targets_module.h"
#include "features/targets/ui/dashboard_target_hero_card.h"
#include "features/tasks/data/tasks_repository.h"
#include "features/tickets/data/ticket_repository.h"

#include <QPointer>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// An empty note of the session's company by its member, saved at once; none without either.
QCoro::Task<std::optional<NoteModel>> saveEmptyNote(std::shared_ptr<NotesRepository> notes,
                                                    std::shared_ptr<SessionCubit> session)
{
    // Read when the note is made, not when the page was, so the note belongs to whoever the
    // session names at that moment.
    const DashboardContext context = DashboardContext::of(session->state());
    if (!context.companyId || !context.staffId)
        co_return std::nullopt;
    NoteModel note = NoteModel::empty(*context.companyId, *context.staffId);
    // The note lives in the coroutine's frame, so it outlasts the wait for the save. It takes the
    // id the repository returns, and the caller gets a note that can be opened by that id.
    note.id = co_await notes->saveNote(note);
    co_return note;
}

// The route's holders are made with the session of this moment and closed with the page.
RoutePage homePage(AppRouter &router, QWidget *parent)
{
    const std::shared_ptr<SessionCubit> session = router.session();
    // A snapshot: if the store changes from A to B while the page is shown, the call-back and
    // target cubits can be told of B through updateContext, while the operation, ticket and
    // expiring cubits keep A until the page is made anew.
    const DashboardContext context = DashboardContext::of(session->state());
    const std::shared_ptr<Clock> clock = Clock::system();
    // One repository serves the call-back, operation and expiring cubits, so a change it announces
    // makes both operation lists read again.
    const std::shared_ptr<OperationsRepository> operationsRepository = sl().get<OperationsRepository>();
    auto operations = std::make_shared<DashboardStoreOperationListCubit>(
        DashboardStoreOperationListCubit::over(operationsRepository, context.companyId, context.storeId), clock);
    auto callBacks = std::make_shared<DashboardDailyRicontattiCubit>(
        DashboardRicontattiSources::over(operationsRepository, sl().get<StaffRepository>()), clock, context.companyId,
        context.storeId);
    // HomeCardHolder::of fills in start and stop alone; the function that passes on new ids has to
    // be added by hand, here and for the target below.
    HomeCardHolder callBackHolder = HomeCardHolder::of(callBacks);
    callBackHolder.updateContext = [callBacks](const DashboardContext &c) {
        callBacks->updateContext(c.companyId, c.storeId);
    };
    const std::shared_ptr<DashboardTargetProgressCubit> target =
        makeDashboardTargetProgressCubit(context.companyId, context.staffId, context.storeId);
    HomeCardHolder targetHolder = HomeCardHolder::of(target);
    targetHolder.updateContext = [target](const DashboardContext &c) {
        target->updateContext(c.companyId, c.staffId, c.storeId);
    };
    auto tickets = std::make_shared<DashboardStoreTicketListCubit>(
        DashboardStoreTicketListCubit::over(sl().get<TicketRepository>(), context.companyId, context.storeId), clock);
    auto expiring = std::make_shared<DashboardExpiringContractsCubit>(
        DashboardExpiringContractsCubit::over(operationsRepository, context.companyId, context.storeId), clock);
    auto tasks = std::make_shared<DashboardTaskListCubit>(
        DashboardTaskListCubit::over(sl().get<TasksRepository>(), context.companyId, context.staffId), clock);
    const std::shared_ptr<NotesRepository> notesRepository = sl().get<NotesRepository>();
    auto notes = std::make_shared<DashboardNoteListCubit>(
        DashboardNoteListCubit::over(notesRepository, context.companyId, context.staffId), clock);
    // Shared by the note card and the page's new-note action, so both save a note the same way. It
    // holds the repository and the session rather than the page, and saveEmptyNote takes them by
    // value, so a save under way does not depend on this closure.
    const auto createNote = [notesRepository, session] { return saveEmptyNote(notesRepository, session); };

    // The order of holders is the order in which they are started and stopped, and it is separate
    // from the order of the grid: notes is the seventh holder but the fourth grid card. The
    // factories capture the router by reference, so it must outlive the page.
    HomeScreen::Content content{.holders = {callBackHolder, targetHolder, HomeCardHolder::of(operations),
                                            HomeCardHolder::of(tickets), HomeCardHolder::of(expiring),
                                            HomeCardHolder::of(tasks), HomeCardHolder::of(notes)},
                                .callBackCard = [&router, session, callBacks](QWidget *p) -> QWidget * {
                                    return new DashboardDailyRicontattiCard(router, session, callBacks, p);
                                },
                                .targetCard = [&router, target](QWidget *p) -> QWidget * {
                                    return makeDashboardTargetHeroCard(router, target, p);
                                },
                                .gridCards = {[&router, operations](QWidget *p) -> QWidget * {
                                                  return new DashboardStoreOperationListCard(router, operations, p);
                                              },
                                              [&router, tickets](QWidget *p) -> QWidget * {
                                                  return new DashboardStoreTicketListCard(router, tickets, p);
                                              },
                                              [&router, expiring, clock](QWidget *p) -> QWidget * {
                                                  return new DashboardExpiringContractsCard(router, expiring, clock, p);
                                              },
                                              [&router, notes, createNote](QWidget *p) -> QWidget * {
                                                  return new DashboardNoteListCard(router, notes, createNote, p);
                                              },
                                              [&router, tasks, clock](QWidget *p) -> QWidget * {
                                                  return new DashboardTaskListCard(router, tasks, clock, p);
                                              }}};
    // The page is made before its actions because they need a pointer to it; setActions hands them
    // over below.
    auto *page = new HomeScreen(router, std::move(content), {}, sl().get<AppLifecycle>().get(), parent);
    // Becomes null when the page is deleted, so an action that finishes late can tell that its
    // page has gone.
    const QPointer<HomeScreen> shown(page);
    // The staff holder is asked for when a picker or the selector opens, not before.
    HomeScreen::Actions actions{
        .newRecord =
            [&router, shown, session](const QString &route) {
                const std::optional<StaffMemberModel> member = getStaffMember(shown, *session, sl().get<StaffCubit>());
                // Without a chosen member there is nobody to make the record for, and a page that
                // was closed or hidden during the choice must not push a route over what is shown
                // now.
                if (!member || !shown || !shown->isVisible())
                    return;
                // The id "new" stands where an existing record's id would be, and the chosen
                // member travels beside it as the route's extra.
                router.pushNamed(route, {{u"id"_s, u"new"_s}}, {}, RouteExtra(NewRecordExtra{*member}));
            },
        .newNote = [&router, shown, createNote] { launch(createNoteAndOpen(router, shown, createNote)); },
        .chooseStore =
            [shown, session] {
                OwnedDialog<StoreSelectorDialog> dialog(session, sl().get<StaffCubit>(), shown);
                dialog.run();
            },
    };
    page->setActions(std::move(actions));
    // The same seven cubits as in the content's holders, here for closing rather than starting. A
    // cubit added for a new card belongs in both lists: without the first it is not started with
    // the page, without this one the route does not close it.
    return RoutePage{.widget = page, .holders = {callBacks, target, operations, tickets, expiring, tasks, notes}};
}

} // namespace

FeatureModule homeModule()
{
    // The menu entry repeats the route's name and path, so a change to either has to be made in
    // both places.
    return {
        .name = u"home"_s,
        .routes = {{u"/"_s, u"home"_s, true,
                    [](AppRouter &router, const RouteState &, QWidget *parent) { return homePage(router, parent); }}},
        .menuEntries = {{.label = u"Dashboard"_s,
                         .routeName = u"home"_s,
                         .path = u"/"_s,
                         .position = 10,
                         .icon = KorvanIcon::dashboard}},
    };
}

} // namespace korvan

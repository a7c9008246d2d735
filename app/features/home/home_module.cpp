#include "features/home/home_module.h"

#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/time/clock.h"
#include "features/home/blocs/dashboard_note_list_cubit.h"
#include "features/home/blocs/dashboard_task_list_cubit.h"
#include "features/home/ui/dashboard_note_list_card.h"
#include "features/home/ui/dashboard_task_list_card.h"
#include "features/home/ui/home_screen.h"
#include "features/home/ui/store_selector_dialog.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/ui/staff_picker.h"
#include "features/notes/data/notes_repository.h"
#include "features/tasks/data/tasks_repository.h"

#include <QPointer>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// An empty note of the session's company by its member, saved at once; none without either.
QCoro::Task<std::optional<NoteModel>> saveEmptyNote(std::shared_ptr<NotesRepository> notes,
                                                   std::shared_ptr<SessionCubit> session)
{
    const DashboardContext context = DashboardContext::of(session->state());
    if (!context.companyId || !context.staffId)
        co_return std::nullopt;
    NoteModel note = NoteModel::empty(*context.companyId, *context.staffId);
    note.id = co_await notes->saveNote(note);
    co_return note;
}

// The route's holders are made with the session of this moment and closed with the page.
RoutePage homePage(AppRouter &router, QWidget *parent)
{
    const std::shared_ptr<SessionCubit> session = router.session();
    const DashboardContext context = DashboardContext::of(session->state());
    const std::shared_ptr<Clock> clock = Clock::system();
    auto tasks = std::make_shared<DashboardTaskListCubit>(
        DashboardTaskListCubit::over(sl().get<TasksRepository>(), context.companyId, context.staffId), clock);
    const std::shared_ptr<NotesRepository> notesRepository = sl().get<NotesRepository>();
    auto notes = std::make_shared<DashboardNoteListCubit>(
        DashboardNoteListCubit::over(notesRepository, context.companyId, context.staffId), clock);
    const auto createNote = [notesRepository, session] { return saveEmptyNote(notesRepository, session); };

    HomeScreen::Content content{
        .holders = {HomeCardHolder::of(tasks), HomeCardHolder::of(notes)},
        .gridCards = {[&router, notes, createNote](QWidget *p) -> QWidget * {
                          return new DashboardNoteListCard(router, notes, createNote, p);
                      },
                      [&router, tasks, clock](QWidget *p) -> QWidget * {
                          return new DashboardTaskListCard(router, tasks, clock, p);
                      }}};
    auto *page = new HomeScreen(router, std::move(content), {}, sl().get<AppLifecycle>().get(), parent);
    const QPointer<HomeScreen> shown(page);
    // The staff holder is asked for when a picker or the selector opens, not before.
    HomeScreen::Actions actions{
        .newRecord =
            [&router, shown, session](const QString &route) {
                const std::optional<StaffMemberModel> member =
                    getStaffMember(shown, *session, sl().get<StaffCubit>());
                if (!member || !shown || !shown->isVisible())
                    return;
                router.pushNamed(route, {{u"id"_s, u"new"_s}}, {}, RouteExtra(NewRecordExtra{*member}));
            },
        .newNote = [&router, shown, createNote] { (void)createNoteAndOpen(router, shown, createNote); },
        .chooseStore =
            [shown, session] {
                StoreSelectorDialog dialog(session, sl().get<StaffCubit>(), shown);
                dialog.exec();
            },
    };
    page->setActions(std::move(actions));
    return RoutePage{.widget = page, .holders = {tasks, notes}};
}

} // namespace

FeatureModule homeModule()
{
    return {
        .name = u"home"_s,
        .routes = {{u"/"_s, u"home"_s, true,
                    [](AppRouter &router, const RouteState &, QWidget *parent) { return homePage(router, parent); }}},
        .menuEntries = {{.label = u"Dashboard"_s, .routeName = u"home"_s, .path = u"/"_s, .position = 10,
                         .icon = KorvanIcon::dashboard}},
    };
}

} // namespace korvan

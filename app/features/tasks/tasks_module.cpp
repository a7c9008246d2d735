/*
 * Plugs the tasks feature into the application with a repository, two routes and a menu entry.
 * Each page builder makes the cubit for its page, gives it to the screen and returns it in holders
 * as well. The list opens the form by route name, with the task's id or "new", and sends the task
 * along as the route's extra. The repository must be registered before a page is built, since the
 * builders take it from the service locator.
 */
#include "features/tasks/tasks_module.h"

#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/time/clock.h"
#include "core/widgets/message_page.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/staff/staff.h"
#include "features/settings/data/settings_repository.h"
#include "features/tasks/blocs/task_form_cubit.h"
#include "features/tasks/blocs/task_list_cubit.h"
#include "features/tasks/data/tasks_repository.h"
#include "features/tasks/ui/task_form_screen.h"
#include "features/tasks/ui/task_list_screen.h"

#include <supabase/client.h>

#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

RoutePage taskListPage(AppRouter &router, const RouteState &, QWidget *parent)
{
    const std::optional<QString> companyId = sessionCompanyId();
    // Checked before the cubit is made, which needs a company id to load anything; without one the
    // page shows only the message.
    if (!companyId || companyId->isEmpty()) {
        auto *page = new QWidget(parent);
        startMessagePage(*page, u"taskListNoCompany"_s, u"Errore: Azienda non trovata"_s)->addStretch(1);
        return RoutePage{.widget = page};
    }
    auto cubit = std::make_shared<TaskListCubit>(sl().get<TasksRepository>(), *companyId, sessionStoreId());
    // The callbacks hold the router by reference, so it must outlive the page.
    const TaskListScreen::Actions actions{
        .newTask =
            [&router] {
                router.pushNamed(u"task-form"_s, {{u"id"_s, u"new"_s}});
            },
        .openTask =
            [&router](const TaskModel &task) {
                router.pushNamed(u"task-form"_s, {{u"id"_s, task.id.value_or(u"new"_s)}}, {}, RouteExtra(task));
            }};
    return RoutePage{.widget = new TaskListScreen(cubit, Clock::system(), actions, parent), .holders = {cubit}};
}

RoutePage taskFormPage(AppRouter &router, const RouteState &state, QWidget *parent)
{
    // The pointer form of any_cast gives null instead of throwing when the extra is empty or of
    // another type; it matches the exact type, so the list must pass a TaskModel. The pointer
    // leads into state.extra, hence the copy handed to the cubit below.
    const TaskModel *given = std::any_cast<TaskModel>(&state.extra);
    const std::optional<QString> taskId = resolveRouteId(state, given ? given->id : std::nullopt);
    auto cubit = std::make_shared<TaskFormCubit>(
        TaskFormSources::of(router.session(), sl().get<TasksRepository>(), sl().get<SettingsRepository>(),
                            sl().get<StaffRepository>()),
        sl().get<StaffCubit>()->state().allStaff, given ? std::optional(*given) : std::nullopt, taskId);
    // With no page to go back to, pop answers false and the list is opened instead.
    const auto back = [&router] {
        if (!router.pop())
            router.go(u"/tasks"_s);
    };
    return RoutePage{.widget = new TaskFormScreen(cubit, back, parent), .holders = {cubit}, .recordId = taskId};
}

} // namespace

FeatureModule tasksModule()
{
    return {
        .name = u"tasks"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                // The client is looked up at the first use of the repository, not while
                // registering, so the order in which the two are registered does not matter.
                registry.registerLazySingleton<TasksRepository>(
                    [] { return std::make_shared<TasksRepository>(sl().get<supabase::Client>()); });
            },
        .routes = {{u"/tasks"_s, u"tasks"_s, true, taskListPage},
                   {u"/tasks/form/:id"_s, u"task-form"_s, false, taskFormPage}},
        .menuEntries = {{.label = u"Tasks"_s,
                         .routeName = u"tasks"_s,
                         .path = u"/tasks"_s,
                         .group = MenuGroup::operations,
                         .position = 40}},
    };
}

} // namespace korvan

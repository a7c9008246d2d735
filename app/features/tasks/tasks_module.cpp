#include "features/tasks/tasks_module.h"

#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/time/clock.h"
#include "core/widgets/message_page.h"
#include "features/tasks/blocs/task_list_cubit.h"
#include "features/tasks/data/tasks_repository.h"
#include "features/tasks/ui/task_list_screen.h"

#include <supabase/client.h>

#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

RoutePage taskListPage(AppRouter &router, const RouteState &, QWidget *parent)
{
    const std::optional<QString> companyId = sessionCompanyId();
    if (!companyId || companyId->isEmpty()) {
        auto *page = new QWidget(parent);
        startMessagePage(*page, u"taskListNoCompany"_s, u"Errore: Azienda non trovata"_s)->addStretch(1);
        return RoutePage{.widget = page};
    }
    auto cubit = std::make_shared<TaskListCubit>(sl().get<TasksRepository>(), *companyId, sessionStoreId());
    const TaskListScreen::Actions actions{
        .newTask = [&router] { router.pushNamed(u"task-form"_s, {{u"id"_s, u"new"_s}}); },
        .openTask = [&router](const TaskModel &task) {
            router.pushNamed(u"task-form"_s, {{u"id"_s, task.id.value_or(u"new"_s)}}, {}, RouteExtra(task));
        }};
    return RoutePage{.widget = new TaskListScreen(cubit, Clock::system(), actions, parent), .holders = {cubit}};
}

} // namespace

FeatureModule tasksModule()
{
    return {
        .name = u"tasks"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<TasksRepository>(
                    [] { return std::make_shared<TasksRepository>(sl().get<supabase::Client>()); });
            },
        .routes = {{u"/tasks"_s, u"tasks"_s, true, taskListPage}},
        .menuEntries = {{.label = u"Tasks"_s, .routeName = u"tasks"_s, .path = u"/tasks"_s,
                         .group = MenuGroup::operations, .position = 40}},
    };
}

} // namespace korvan

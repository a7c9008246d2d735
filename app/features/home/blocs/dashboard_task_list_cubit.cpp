/*
 * Sets up one member's task card in two forms: with both ids, a filtered read and a company-wide
 * stream that triggers it; otherwise a fixed empty read with no stream.
 */
#include "features/home/blocs/dashboard_task_list_cubit.h"

#include "features/home/blocs/dashboard_feed.h"
#include "features/tasks/data/tasks_repository.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

DashboardTaskListCubit::Sources DashboardTaskListCubit::over(std::shared_ptr<TasksRepository> repository,
                                                             std::optional<QString> companyId,
                                                             std::optional<QString> staffId)
{
    // A load that yields an empty vector differs from an unset one: it completes and reports no
    // tasks, where an unset load would report nothing.
    if (!presentId(companyId) || !presentId(staffId))
        return {.load = []() -> QCoro::Task<std::vector<TaskModel>> { co_return std::vector<TaskModel>(); }};
    return {
        .load =
            [repository, company = *companyId, staff = *staffId] {
                return repository->getTasks(company, TaskFilter{.staffId = staff,
                                                                .statuses = {TaskStatus::open, TaskStatus::inProgress},
                                                                .limit = kLimit});
            },
        .follow =
            [repository, company = *companyId](QObject *owner, const Sources::OnChange &onChange,
                                               const Sources::OnError &onError) {
                // Followed by company, not by member, so a change to a colleague's task also
                // causes a read.
                followFeed(repository->watchCompanyTasks(company, owner), onChange, onError);
            },
        .feedErrorLine = u"Dashboard tasks stream error: "_s,
    };
}

} // namespace korvan

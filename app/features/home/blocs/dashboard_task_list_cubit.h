#pragma once

#include "core/blocs/live_list_cubit.h"
#include "features/tasks/models/task_model.h"

#include <memory>
#include <optional>

namespace korvan {

class TasksRepository;

using DashboardTaskListState = ListState<TaskModel>;

// "I Miei Task": the open and in-progress tasks assigned to one staff member, at most ten, the most
// urgent first, read again at every change of the company's tasks (no timer). The ids are those of the
// session when the home page was opened.
class DashboardTaskListCubit final : public LiveListCubit<TaskModel>
{
public:
    static constexpr int kLimit = 10;

    using LiveListCubit::LiveListCubit;

    // Without a staff member there is nobody's tasks to show: nothing is asked and the list is empty,
    // never the whole company's.
    [[nodiscard]] static Sources over(std::shared_ptr<TasksRepository> repository, std::optional<QString> companyId,
                                      std::optional<QString> staffId);
};

} // namespace korvan

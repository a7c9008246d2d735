#pragma once

#include "core/blocs/cubit.h"
#include "core/blocs/list_cubit.h"
#include "features/tasks/models/task_model.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvan {

class TasksRepository;

struct TaskListState
{
    ListStatus status = ListStatus::initial;
    // The store's tasks and the company-wide ones, earliest due date first.
    std::vector<TaskModel> tasks;
    std::optional<QString> errorMessage;

    bool operator==(const TaskListState &) const = default;
};

// The task list of a company's store (every task of the company without a store). It loads at once and
// again, silently, at every change the company's task stream reports; each load carries a generation
// number, so the answer of a load started earlier never replaces a newer one's. A failed load keeps the
// tasks it had.
class TaskListCubit final : public Cubit<TaskListState>
{
public:
    TaskListCubit(std::shared_ptr<TasksRepository> repository, QString companyId, std::optional<QString> storeId,
                  QObject *parent = nullptr);

    // Shows the loading state while it reads.
    QCoro::Task<> loadTasks();
    void close() override;

    // The number of the newest load.
    [[nodiscard]] quint64 generation() const { return m_tasks.generation(); }

private:
    void follow();

    ListCubit<TaskModel> m_tasks;
    QObject m_subscription;
};

} // namespace korvan

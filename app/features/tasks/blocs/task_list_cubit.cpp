/*
 * Mirrors a company's tasks, narrowed to one store if given, into TaskListState. m_tasks does the
 * reading, and its changes pass through follow(); a message from the company's stream makes it
 * read again.
 */
#include "features/tasks/blocs/task_list_cubit.h"

#include "core/blocs/launch.h"
#include "core/logging/log.h"
#include "features/tasks/data/tasks_repository.h"

#include <supabase/stream.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

TaskListCubit::TaskListCubit(std::shared_ptr<TasksRepository> repository, QString companyId,
                             std::optional<QString> storeId, QObject *parent)
    : Cubit(TaskListState{}, parent), m_tasks([repository, companyId, storeId] {
          return repository->getTasks(companyId, TaskFilter{.storeId = storeId});
      })
{
    connect(&m_tasks, &StateHolder::changed, this, [this] { follow(); });
    // The stream's rows are only a signal: the list is read again through the repository.
    supabase::TableStream *stream = repository->watchCompanyTasks(companyId, &m_subscription);
    // The stream is asked for by company alone, so a change in another store also causes a reload;
    // the store filter applies to the read.
    connect(stream, &supabase::TableStream::data, this, [this] { launch(m_tasks.reload()); });
    connect(stream, &supabase::TableStream::error, this,
            [](const QString &message) { logLine(u"Task list stream error: "_s + message); });
    // Started last, so that the changes it causes already reach follow().
    launch(m_tasks.load());
}

QCoro::Task<> TaskListCubit::loadTasks()
{
    return m_tasks.load();
}

void TaskListCubit::close()
{
    for (QObject *stream : m_subscription.children())
        delete stream;
    m_tasks.close();
    Cubit::close();
}

void TaskListCubit::follow()
{
    const ListState<TaskModel> &list = m_tasks.state();
    // The error text is passed on only in the error status.
    emitState(
        TaskListState{.status = list.status,
                      .tasks = list.rows,
                      .errorMessage = list.status == ListStatus::error ? std::optional(list.error) : std::nullopt});
}

} // namespace korvan

/*
 * Turns each task operation into a query, a row change or a backend function call through two
 * table repositories, one for tasks and one for reminder rows. Reads describe their filters in a
 * callback handed to list; creating and updating both go through save, which sends the task, its
 * assignees and its reminder rules in a single call. A request that throws is raised again with an
 * Italian message naming the operation. The class keeps no tasks itself, so a caller hears of
 * changes through watchCompanyTasks and reads again.
 */
#include "features/tasks/data/tasks_repository.h"

#include <supabase/postgrest_encoding.h>

#include <QDateTime>
#include <QJsonArray>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// Each embed has the form alias:table!column(*). A task and its assignments point to staff_members
// through more than one column, so the name after the exclamation mark says which one to follow.
// The aliases are the keys TaskModel::columns reads, so both must change together.
const QString TasksRepository::kTaskSelect =
    u"*,creator:staff_members!created_by_id(*),updater:staff_members!updated_by_id(*),"
    u"task_assignments:task_assignments(*,assignee:staff_members!staff_id(*),"
    u"assigner:staff_members!assigned_by_id(*))"_s;
const QString TasksRepository::kReminderSelect = u"minutes_before,channel"_s;

namespace {

TableOptions tasksTable()
{
    TableOptions options;
    options.table = u"tasks"_s;
    options.select = TasksRepository::kTaskSelect;
    return options;
}

TableOptions remindersTable()
{
    TableOptions options;
    options.table = u"task_reminders"_s;
    options.select = TasksRepository::kReminderSelect;
    return options;
}

// Converting first makes the text end in Z whatever the zone of the argument: 10:00 at +02:00
// becomes 08:00:00.000Z.
QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// The client is copied into both tables; moving it into the first would leave the second with an
// empty pointer.
TasksRepository::TasksRepository(std::shared_ptr<supabase::Client> client, std::shared_ptr<Clock> clock)
    : m_clock(std::move(clock)), m_tasks(client, tasksTable()), m_reminders(client, remindersTable())
{
}

QCoro::Task<std::vector<TaskModel>> TasksRepository::getTasks(QString companyId, TaskFilter filter) const
{
    const auto shape = [companyId, filter](supabase::QueryBuilder query) {
        query = query.eq(u"company_id"_s, companyId);
        // Both conditions form one OR group, so for store s1 a row passes when its store_id is s1
        // or null. As two separate filters they would be joined by AND and match nothing.
        if (filter.storeId)
            query = query.orFilter(supabase::postgrest::condition(u"store_id"_s, u"eq"_s, *filter.storeId) +
                                   u",store_id.is.null"_s);
        if (filter.staffId)
            query = query.contains(u"assigned_to_ids"_s, QStringList{*filter.staffId});
        // No statuses means no status filter; an in-filter with an empty list would match no row
        // instead.
        if (!filter.statuses.isEmpty()) {
            QVariantList texts;
            for (const TaskStatus status : filter.statuses)
                texts.append(taskStatusText(status));
            query = query.inFilter(u"status"_s, texts);
        }
        query = query.order(u"due_date"_s, {.ascending = true}).order(u"created_at"_s, {.ascending = false});
        return filter.limit ? query.limit(*filter.limit) : query;
    };
    try {
        // A failed request throws at the co_await, so it has to stand inside the try for the catch
        // to add its message.
        co_return co_await m_tasks.list(QString(), shape);
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore nel recupero dei task: "_s, error);
    }
}

QCoro::Task<TaskModel> TasksRepository::fetchTaskById(QString id) const
{
    try {
        const auto task = co_await m_tasks.byId(id, QString());
        // An id without a row is an error here, so the caller gets a task or an exception and has
        // no empty answer to handle.
        if (!task)
            throw AppException(u"Task non trovato."_s);
        co_return TaskModel(*task);
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore fetch task by id: "_s, error);
    }
}

QCoro::Task<std::vector<TaskReminderConfig>> TasksRepository::fetchPersonalReminders(QString staffId,
                                                                                     QString taskId) const
{
    const auto shape = [staffId, taskId](supabase::QueryBuilder query) {
        return query.eq(u"task_id"_s, taskId).eq(u"staff_id"_s, staffId).eq(u"is_forced"_s, false);
    };
    try {
        co_return co_await m_reminders.list(QString(), shape);
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore fetch personal reminders: "_s, error);
    }
}

// Not a coroutine itself: it returns the task that save makes, so errors arrive through save with
// the text given here. The unnamed staff id is not part of the call.
QCoro::Task<TaskModel> TasksRepository::createTask(TaskModel task, QStringList assigneeIds,
                                                   QList<TaskReminderConfig> myReminders, QString) const
{
    return save(u"create_task"_s, std::move(task), std::move(assigneeIds), std::move(myReminders),
                u"Errore durante la creazione del task: "_s);
}

QCoro::Task<TaskModel> TasksRepository::updateTask(TaskModel task, QStringList assigneeIds,
                                                   QList<TaskReminderConfig> myReminders, QString) const
{
    return save(u"update_task"_s, std::move(task), std::move(assigneeIds), std::move(myReminders),
                u"Errore durante l'aggiornamento del task: "_s);
}

QCoro::Task<TaskModel> TasksRepository::save(QString function, TaskModel task, QStringList assigneeIds,
                                             QList<TaskReminderConfig> myReminders, QString failure) const
{
    QJsonArray rules;
    for (const TaskReminderConfig &rule : myReminders)
        rules.append(rule.toJson());
    const QJsonObject params{{u"task"_s, writeRecord(task)},
                             {u"assignee_ids"_s, QJsonArray::fromStringList(assigneeIds)},
                             {u"my_reminders"_s, rules}};
    try {
        const std::vector<TaskModel> saved = co_await m_tasks.rpc(function, params, QString());
        // An answer without rows becomes a default TaskModel, which has no id and the status open.
        co_return TaskModel(saved.empty() ? TaskModel() : saved.front());
    } catch (const std::exception &error) {
        raiseFailureWithCause(failure, error);
    }
}

QCoro::Task<> TasksRepository::updateTaskStatus(TaskStatus status, QString taskId, QString staffId) const
{
    // Sends three columns instead of the whole record, so a status change does not write back an
    // older title or due date.
    const QJsonObject values{{u"status"_s, taskStatusText(status)},
                             {u"updated_by_id"_s, staffId},
                             {u"updated_at"_s, utcText(m_clock->now())}};
    try {
        co_await m_tasks.update(taskId, values, QString());
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore durante l'aggiornamento dello stato del task: "_s, error);
    }
}

// The stream is narrowed to the company only, so a listener that shows one store is also told
// about changes in the others.
supabase::TableStream *TasksRepository::watchCompanyTasks(const QString &companyId, QObject *parent) const
{
    return m_tasks.watch(parent,
                         [companyId](supabase::StreamBuilder stream) { return stream.eq(u"company_id"_s, companyId); });
}

} // namespace korvan

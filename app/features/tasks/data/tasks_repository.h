#pragma once

#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "core/time/clock.h"
#include "features/tasks/models/task_model.h"
#include "features/tasks/models/task_reminder_config.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace supabase {
class Client;
class TableStream;
} // namespace supabase

namespace korvan {

// What getTasks narrows the company's tasks to; nothing set reads them all.
struct TaskFilter
{
    // The store's tasks and the company-wide ones.
    std::optional<QString> storeId;
    // Tasks assigned to this staff member.
    std::optional<QString> staffId;
    QList<TaskStatus> statuses;
    std::optional<int> limit;
};

// The tasks of a company with their assignments and reminder rows. A task is created and changed by one
// backend call each, so it is stored with its assignments and reminders or not at all; the company and
// the author are the caller's own, taken by the backend from the sign-in.
class TasksRepository final : public CoroutineOwner
{
public:
    // The clock stamps a task's status change.
    explicit TasksRepository(std::shared_ptr<supabase::Client> client, std::shared_ptr<Clock> clock = Clock::system());

    // Earliest due date first, tasks without one last; the newest first among equal due dates.
    [[nodiscard]] QCoro::Task<std::vector<TaskModel>> getTasks(QString companyId, TaskFilter filter = {}) const;
    [[nodiscard]] QCoro::Task<TaskModel> fetchTaskById(QString id) const;
    // The staff member's own rules for the task (forced reminders are not theirs to change).
    [[nodiscard]] QCoro::Task<std::vector<TaskReminderConfig>> fetchPersonalReminders(QString staffId,
                                                                                      QString taskId) const;
    // The colleagues among the assignees get reminders from their own default rules, made by the
    // backend; myReminders apply only when myStaffId is assigned. The backend signs the task and its
    // assignments with the signed-in caller's own staff row, whatever myStaffId says. Answers the
    // stored task.
    [[nodiscard]] QCoro::Task<TaskModel> createTask(TaskModel task, QStringList assigneeIds,
                                                    QList<TaskReminderConfig> myReminders, QString myStaffId) const;
    [[nodiscard]] QCoro::Task<TaskModel> updateTask(TaskModel task, QStringList assigneeIds,
                                                    QList<TaskReminderConfig> myReminders, QString myStaffId) const;
    [[nodiscard]] QCoro::Task<> updateTaskStatus(TaskStatus status, QString taskId, QString staffId) const;
    // Changes of the company's tasks, a signal to read them again; a child of parent.
    [[nodiscard]] supabase::TableStream *watchCompanyTasks(const QString &companyId, QObject *parent) const;

    // A task is read with its author, its last editor and its assignments; a reminder rule by itself.
    static const QString kTaskSelect;
    static const QString kReminderSelect;

private:
    [[nodiscard]] QCoro::Task<TaskModel> save(QString function, TaskModel task, QStringList assigneeIds,
                                              QList<TaskReminderConfig> myReminders, QString failure) const;

    std::shared_ptr<Clock> m_clock;
    TableRepository<TaskModel> m_tasks;
    TableRepository<TaskReminderConfig> m_reminders;
};

} // namespace korvan

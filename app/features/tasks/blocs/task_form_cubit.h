#pragma once

#include "core/blocs/cubit.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/settings/models/reminder_default_model.h"
#include "features/tasks/blocs/task_form_state.h"
#include "features/tasks/models/task_model.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvan {

class SessionCubit;
class SettingsRepository;
class StaffRepository;
class TasksRepository;

// What the task editor reads and writes through, and who it works for (asked at every use): the
// repositories and the session in the program, fakes in tests.
struct TaskFormSources
{
    std::function<QCoro::Task<TaskModel>(QString id)> fetchTask;
    std::function<QCoro::Task<std::vector<TaskReminderConfig>>(QString staffId, QString taskId)> personalReminders;
    std::function<QCoro::Task<std::vector<ReminderDefaultModel>>(QString companyId, QString staffId)> myDefaults;
    std::function<QCoro::Task<std::vector<StaffMemberModel>>(QString companyId)> allStaff;
    std::function<QCoro::Task<TaskModel>(TaskModel, QStringList, QList<TaskReminderConfig>, QString)> create;
    std::function<QCoro::Task<TaskModel>(TaskModel, QStringList, QList<TaskReminderConfig>, QString)> update;
    std::function<QCoro::Task<>(TaskStatus, QString taskId, QString staffId)> updateStatus;
    std::function<std::optional<QString>()> companyId;
    std::function<std::optional<StaffMemberModel>()> actingMember;
    std::function<std::optional<QString>()> currentStoreId;

    [[nodiscard]] static TaskFormSources of(std::shared_ptr<SessionCubit> session,
                                            std::shared_ptr<TasksRepository> tasks,
                                            std::shared_ptr<SettingsRepository> settings,
                                            std::shared_ptr<StaffRepository> staff);
};

inline const QString kStoreTaskWithoutStore =
    QStringLiteral("Scegli un negozio di lavoro: un task di negozio non può essere salvato senza negozio.");

// The task editor's state: prepares a new task with the acting member's default rules (a 15-minute
// "push" rule when they cannot be read) or an existing one with their own reminders of it, offers the
// staff grouped by store, and stores the task. An existing store task stays in its own store and offers
// that store's staff until the scope switch changes it; a store task without a store is refused. Each
// preparation carries a generation number: a late answer of an older one is dropped.
class TaskFormCubit final : public Cubit<TaskFormState>
{
public:
    // Starts preparing the form at once.
    TaskFormCubit(TaskFormSources access, std::vector<StaffMemberModel> staff, std::optional<TaskModel> task,
                  std::optional<QString> taskId, QObject *parent = nullptr);

    QCoro::Task<> initForm(std::optional<TaskModel> task, std::optional<QString> taskId);
    void updateTitle(const QString &text);
    void updateDescription(const QString &text);
    void updateDueDate(std::optional<QDateTime> due);
    QCoro::Task<> toggleGlobalScope(bool isGlobal);
    void toggleStaffSelection(const QString &staffId);
    void toggleStoreSelection(const QString &group, bool select);
    void addReminderRule(qint64 minutes, const QString &channel);
    void removeReminderRule(int index);
    QCoro::Task<> saveTask();
    QCoro::Task<> updateTaskStatus(TaskStatus status);

private:
    [[nodiscard]] TaskScope scope(bool isGlobal) const;
    [[nodiscard]] QCoro::Task<std::vector<StaffGroup>> groupedStaff(TaskScope scope, QStringList selected);
    [[nodiscard]] QCoro::Task<QList<TaskReminderConfig>> startingRules();
    void change(const std::function<void(TaskFormState &)> &edit);

    TaskFormSources m_sources;
    std::vector<StaffMemberModel> m_staff;
    // The stored task's own store: it keeps it while the scope switch leaves it a store task.
    std::optional<QString> m_taskStoreId;
    quint64 m_generation = 0;
};

} // namespace korvan

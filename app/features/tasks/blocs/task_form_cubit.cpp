/*
 * Prepares, edits and saves the form of one task, reaching storage and session only through
 * TaskFormSources. Field edits go through change(), which emits an altered copy of the state.
 * initForm() and toggleGlobalScope() both wait for data and share m_generation: each takes a new
 * number on entry and gives up after an await if a later call has raised it. The store that
 * initForm() remembers feeds scope(), which decides both the staff on offer and the store a task
 * is saved under.
 */
#include "features/tasks/blocs/task_form_cubit.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/settings/data/settings_repository.h"
#include "features/tasks/data/tasks_repository.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// Each function holds its repository or the session by shared pointer, so these live at least as
// long as the sources.
TaskFormSources TaskFormSources::of(std::shared_ptr<SessionCubit> session, std::shared_ptr<TasksRepository> tasks,
                                    std::shared_ptr<SettingsRepository> settings,
                                    std::shared_ptr<StaffRepository> staff)
{
    using Save =
        QCoro::Task<TaskModel> (TasksRepository::*)(TaskModel, QStringList, QList<TaskReminderConfig>, QString) const;
    // Creating and updating have the same signature, so one helper binds the repository to either
    // member function: saving(&TasksRepository::createTask) gives a function that calls createTask
    // on tasks. It returns the repository's task directly, without a coroutine of its own.
    const auto saving = [tasks](Save save) {
        return [tasks, save](TaskModel task, QStringList ids, QList<TaskReminderConfig> rules, QString me) {
            return (*tasks.*save)(std::move(task), std::move(ids), std::move(rules), std::move(me));
        };
    };
    return {
        .fetchTask = [tasks](QString id) { return tasks->fetchTaskById(std::move(id)); },
        .personalReminders = [tasks](QString staffId,
                                     QString taskId) { return tasks->fetchPersonalReminders(staffId, taskId); },
        .myDefaults = [settings](QString companyId,
                                 QString staffId) { return settings->getMyReminderDefaults(companyId, staffId); },
        .allStaff = [staff](QString companyId) { return staff->getStaffMembers(std::move(companyId), std::nullopt); },
        .create = saving(&TasksRepository::createTask),
        .update = saving(&TasksRepository::updateTask),
        .updateStatus = [tasks](TaskStatus status, QString taskId,
                                QString staffId) { return tasks->updateTaskStatus(status, taskId, staffId); },
        .companyId = [session]() -> std::optional<QString> {
            // Empty both when no company is set and when the company has no id.
            const auto &company = session->state().company;
            return company ? company->id : std::nullopt;
        },
        .actingMember = [session] { return session->state().currentStaffMember; },
        .currentStoreId = [session]() -> std::optional<QString> {
            const auto &store = session->state().currentStore;
            return store ? store->id : std::nullopt;
        },
    };
}

TaskFormCubit::TaskFormCubit(TaskFormSources access, std::vector<StaffMemberModel> staff, std::optional<TaskModel> task,
                             std::optional<QString> taskId, QObject *parent)
    : Cubit(TaskFormState{}, parent), m_sources(std::move(access)), m_staff(std::move(staff))
{
    // The coroutine runs at once up to its first real wait, so the state has already left its
    // initial value when the constructor returns. Listeners connected afterwards must read state()
    // first.
    launch(initForm(std::move(task), std::move(taskId)));
}

// The old error is cleared before the edit, so an edit can set a new one, while the status stays
// unless the edit changes it. The edit has finished when this returns, which lets callers capture
// locals by reference.
void TaskFormCubit::change(const std::function<void(TaskFormState &)> &edit)
{
    TaskFormState next = state();
    next.errorMessage.reset();
    edit(next);
    emitState(std::move(next));
}

// A stored task of store A edited while the session is in store B gives A; a new task gives B. The
// flag is a parameter because initForm() asks before its new state is emitted.
TaskScope TaskFormCubit::scope(bool isGlobal) const
{
    if (isGlobal)
        return {.isGlobal = true};
    return {.storeId = m_taskStoreId ? m_taskStoreId : m_sources.currentStoreId()};
}

QCoro::Task<QList<TaskReminderConfig>> TaskFormCubit::startingRules()
{
    const auto company = m_sources.companyId();
    const auto member = m_sources.actingMember();
    QList<TaskReminderConfig> rules;
    // Tells a read that found no defaults from one that failed: a member without defaults starts
    // with no rules, not with the fallback.
    bool read = false;
    if (company && member && member->id) {
        try {
            const std::vector<ReminderDefaultModel> defaults = co_await m_sources.myDefaults(*company, *member->id);
            for (const ReminderDefaultModel &rule : defaults)
                rules.append(TaskReminderConfig{rule.minutesBefore, rule.channel});
            read = true;
        } catch (const std::exception &error) {
            logLine(errorText(error));
        }
    }
    if (!read)
        rules.append(TaskReminderConfig{15, kReminderChannelPush});
    co_return rules;
}

// The arguments are values because the coroutine may outlast its caller's variables.
QCoro::Task<std::vector<StaffGroup>> TaskFormCubit::groupedStaff(TaskScope scope, QStringList selected)
{
    // The staff is fetched only when none was handed in, then kept for later scope switches. An
    // empty answer leaves the list empty, so the next call asks again.
    if (m_staff.empty()) {
        const QString companyId = m_sources.companyId().value_or(QString());
        m_staff = co_await m_sources.allStaff(companyId);
    }
    co_return groupStaffForTask(m_staff, selected, scope);
}

QCoro::Task<> TaskFormCubit::initForm(std::optional<TaskModel> task, std::optional<QString> taskId)
{
    // If this call takes 1 and a scope switch then takes 2, the check after the next await finds 1
    // against 2 and the call ends without emitting.
    const quint64 mine = ++m_generation;
    change([](TaskFormState &s) { s.status = TaskFormStatus::loading; });
    // The fields are gathered in this copy and emitted together at the end, so listeners never see
    // a half-filled form.
    TaskFormState next = state();
    try {
        // A task that was handed in wins over the id; with neither, the form is for a new task.
        if (taskId && !task)
            task = co_await m_sources.fetchTask(*taskId);
        if (mine != m_generation)
            co_return;
        if (!task) {
            next.reminders = co_await startingRules();
        } else {
            next.id = task->id;
            next.title = task->title;
            next.description = task->description.value_or(QString());
            next.dueDate = task->dueDate;
            next.isGlobal = task->isGlobal();
            next.selectedStaffIds = task->assignedToIds;
            next.taskStatus = task->status;
            // Must be set before scope() is called below, which prefers it to the session's store.
            m_taskStoreId = task->storeId;
            // Reminders that cannot be read are logged and the form still opens, whereas a failed
            // fetch of the task itself ends in the failure status.
            try {
                const auto member = m_sources.actingMember();
                // Named before the await: a temporary made by a conditional inside an awaited call
                // is freed twice by this compiler.
                const QString me = member && member->id ? *member->id : QString();
                const auto rules = co_await m_sources.personalReminders(me, task->id.value_or(QString()));
                next.reminders = QList<TaskReminderConfig>(rules.begin(), rules.end());
            } catch (const std::exception &error) {
                logLine(u"Errore caricamento reminder: "_s + errorText(error));
            }
        }
        if (mine != m_generation)
            co_return;
        const TaskScope where = scope(next.isGlobal);
        next.groupedAvailableStaff = co_await groupedStaff(where, next.selectedStaffIds);
        if (mine != m_generation)
            co_return;
        next.status = TaskFormStatus::initial;
        next.errorMessage.reset();
        emitState(std::move(next));
    } catch (const std::exception &error) {
        // The failure of an outdated call is dropped too, so it cannot cover the newer form.
        if (mine != m_generation)
            co_return;
        change([&](TaskFormState &s) {
            s.status = TaskFormStatus::failure;
            s.errorMessage = errorText(error);
        });
    }
}

void TaskFormCubit::updateTitle(const QString &text)
{
    change([&](TaskFormState &s) { s.title = text; });
}

void TaskFormCubit::updateDescription(const QString &text)
{
    change([&](TaskFormState &s) { s.description = text; });
}

// An empty value removes the due date.
void TaskFormCubit::updateDueDate(std::optional<QDateTime> due)
{
    change([&](TaskFormState &s) { s.dueDate = std::move(due); });
}

QCoro::Task<> TaskFormCubit::toggleGlobalScope(bool isGlobal)
{
    const quint64 mine = ++m_generation;
    // The switch shows at once; the old groups stay in the state, marked as loading, until the new
    // ones arrive.
    change([&](TaskFormState &s) {
        s.isGlobal = isGlobal;
        s.status = TaskFormStatus::loading;
    });
    try {
        const TaskScope where = scope(isGlobal);
        const QStringList selected = state().selectedStaffIds;
        auto groups = co_await groupedStaff(where, selected);
        if (mine != m_generation)
            co_return;
        // Only the groups and the status are written, onto the state as it is now, so text typed
        // during the wait is kept.
        change([&](TaskFormState &s) {
            s.groupedAvailableStaff = std::move(groups);
            s.status = TaskFormStatus::initial;
        });
    } catch (const std::exception &error) {
        if (mine == m_generation)
            change([&](TaskFormState &s) {
                s.status = TaskFormStatus::failure;
                s.errorMessage = errorText(error);
            });
    }
}

void TaskFormCubit::toggleStaffSelection(const QString &staffId)
{
    change([&](TaskFormState &s) {
        // removeOne() returns false when the id was absent, and only then is it added. From [a,
        // b], toggling a gives [b], and toggling it again gives [b, a].
        if (!s.selectedStaffIds.removeOne(staffId))
            s.selectedStaffIds.append(staffId);
    });
}

// Groups are matched by name, and members without an id are skipped. With a selected and a group
// of a and b, selecting gives [a, b] without a duplicate, and deselecting removes both.
void TaskFormCubit::toggleStoreSelection(const QString &group, bool select)
{
    change([&](TaskFormState &s) {
        for (const StaffGroup &g : s.groupedAvailableStaff) {
            if (g.name != group)
                continue;
            for (const StaffMemberModel &member : g.members) {
                if (!member.id)
                    continue;
                if (select && !s.selectedStaffIds.contains(*member.id))
                    s.selectedStaffIds.append(*member.id);
                else if (!select)
                    s.selectedStaffIds.removeAll(*member.id);
            }
        }
    });
}

// An unchanged list emits nothing, so it also leaves a shown error in place.
void TaskFormCubit::addReminderRule(qint64 minutes, const QString &channel)
{
    const QList<TaskReminderConfig> rules = withReminderRule(state().reminders, {minutes, channel});
    if (rules != state().reminders)
        change([&](TaskFormState &s) { s.reminders = rules; });
}

// With two rules, 0 and 1 are removed, while -1 and 2 are ignored.
void TaskFormCubit::removeReminderRule(int index)
{
    if (index >= 0 && index < state().reminders.size())
        change([&](TaskFormState &s) { s.reminders.removeAt(index); });
}

QCoro::Task<> TaskFormCubit::saveTask()
{
    // A second press during a save does nothing: submitting is set below before the first await,
    // so the later call already finds it.
    if (!state().isFormValid() || state().status == TaskFormStatus::submitting)
        co_return;
    // The save works from this copy, so edits made while it is awaited do not reach it.
    const TaskFormState form = state();
    const TaskScope where = scope(form.isGlobal);
    // Refused before anything is written; a global task needs no store.
    if (!where.isGlobal && !where.storeId) {
        change([](TaskFormState &s) {
            s.status = TaskFormStatus::failure;
            s.errorMessage = kStoreTaskWithoutStore;
        });
        co_return;
    }
    change([](TaskFormState &s) { s.status = TaskFormStatus::submitting; });
    TaskModel task;
    task.id = form.id;
    task.companyId = m_sources.companyId();
    task.title = form.title.trimmed();
    task.description = form.description.trimmed();
    task.assignedToIds = form.selectedStaffIds;
    task.creator = m_sources.actingMember();
    task.dueDate = form.dueDate;
    task.storeId = where.storeId;
    const QString me = task.creator && task.creator->id ? *task.creator->id : QString();
    try {
        // An id means the task is already stored.
        if (form.id)
            (void)co_await m_sources.update(task, form.selectedStaffIds, form.reminders, me);
        else
            (void)co_await m_sources.create(task, form.selectedStaffIds, form.reminders, me);
        change([](TaskFormState &s) { s.status = TaskFormStatus::success; });
    } catch (const std::exception &error) {
        change([&](TaskFormState &s) {
            s.status = TaskFormStatus::failure;
            s.errorMessage = errorText(error);
        });
    }
}

// Writes the status alone, leaving the other edits unsaved, and ends in the same success status as
// saveTask().
QCoro::Task<> TaskFormCubit::updateTaskStatus(TaskStatus status)
{
    const auto member = m_sources.actingMember();
    // Named before the await: a temporary made by a conditional inside an awaited call is freed twice
    // by this compiler.
    const QString me = member && member->id ? *member->id : QString();
    try {
        co_await m_sources.updateStatus(status, state().id.value_or(QString()), me);
        // The new status enters the form only after it has been stored, so a failure leaves the
        // old one showing.
        change([&](TaskFormState &s) {
            s.status = TaskFormStatus::success;
            s.taskStatus = status;
        });
    } catch (const std::exception &error) {
        change([&](TaskFormState &s) {
            s.status = TaskFormStatus::failure;
            s.errorMessage = errorText(error);
        });
    }
}

} // namespace korvan

/*
 * Holds the whole task form as one comparable value, which the cubit copies, edits and emits
 * again.
 */
#pragma once

#include "features/tasks/models/task_reminder_config.h"
#include "features/tasks/models/task_rules.h"
#include "features/tasks/models/task_status.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korvan {

enum class TaskFormStatus { initial, loading, submitting, success, failure };

struct TaskFormState
{
    std::optional<QString> id;
    TaskFormStatus status = TaskFormStatus::initial;
    QString title;
    QString description;
    std::optional<QDateTime> dueDate;
    bool isGlobal = false;
    QStringList selectedStaffIds;
    // The acting staff member's own rules.
    QList<TaskReminderConfig> reminders;
    std::vector<StaffGroup> groupedAvailableStaff;
    std::optional<QString> errorMessage;
    // The task's own status, whereas status above follows the loading and saving of the form.
    TaskStatus taskStatus = TaskStatus::open;

    // Only the title is checked: blanks alone fail. A missing store is caught by saveTask().
    [[nodiscard]] bool isFormValid() const { return !title.trimmed().isEmpty(); }

    bool operator==(const TaskFormState &) const = default;
};

} // namespace korvan

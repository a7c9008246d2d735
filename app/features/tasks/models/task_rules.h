#pragma once

#include "features/master_data/staff/models/staff_member_model.h"
#include "features/tasks/models/task_model.h"
#include "features/tasks/models/task_reminder_config.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korvan {

inline const QString kStaffWithoutStoreGroup = QStringLiteral("Direzione / Senza Sede");

// The staff offered under one heading of the task editor.
struct StaffGroup
{
    QString name;
    std::vector<StaffMemberModel> members;

    bool operator==(const StaffGroup &) const = default;
};

// The task's scope for the staff it offers: the whole company, or one store (none when the session has
// no store for a store task, which then offers nobody).
struct TaskScope
{
    bool isGlobal = false;
    std::optional<QString> storeId;
};

// The staff a task can be assigned to, grouped by the name of each of their stores in the order the
// groups first get a member (two stores of one name share a group); members without a store under
// kStaffWithoutStoreGroup. An inactive member is offered only while selected; a store task offers only
// its store's members, under that store's name.
[[nodiscard]] std::vector<StaffGroup> groupStaffForTask(const std::vector<StaffMemberModel> &staff,
                                                        const QStringList &selectedIds, const TaskScope &scope);

// The rules with the new one added after those of equal minutes, shortest first; an identical rule
// already there leaves them unchanged.
[[nodiscard]] QList<TaskReminderConfig> withReminderRule(QList<TaskReminderConfig> rules,
                                                         const TaskReminderConfig &rule);

// A due date already passed at now, whatever the task's status.
[[nodiscard]] bool isTaskOverdue(const TaskModel &task, const QDateTime &now);

// The list's due date: day/month/year in local time without leading zeros ("5/3/2025").
[[nodiscard]] QString taskListDueText(const QDateTime &due);
// The editor's due date: "Scadenza: 05/03/2025 alle 09:30", or "Nessuna scadenza impostata".
[[nodiscard]] QString taskEditorDueText(const std::optional<QDateTime> &due);

} // namespace korvan

#pragma once

#include "core/data/record.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/tasks/models/task_status.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korvan {

// A row of tasks: a to-do for one store (storeId) or the whole company (none), with its assignees.
// Instants travel as UTC and are held in local time.
struct TaskModel
{
    std::optional<QString> id;
    std::optional<QString> companyId;
    QString title;
    std::optional<QString> description;
    QStringList assignedToIds;
    // The staff of the task's assignment rows; filled only when read from the backend.
    std::vector<StaffMemberModel> assignedStaff;
    std::optional<StaffMemberModel> creator;
    std::optional<QDateTime> dueDate;
    TaskStatus status = TaskStatus::open;
    std::optional<QDateTime> createdAt;
    std::optional<QString> storeId;
    // The last one who changed the status.
    std::optional<StaffMemberModel> updater;

    [[nodiscard]] static const Columns<TaskModel> &columns();
    [[nodiscard]] bool isGlobal() const { return !storeId; }

    bool operator==(const TaskModel &) const = default;
};

} // namespace korvan

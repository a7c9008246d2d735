/*
 * Works out what the task pages show without touching widgets or the backend: staff groups,
 * reminder order, overdue state and due date texts. Apart from the local time zone, the results
 * depend on the arguments alone; even the current moment is passed in.
 */
#include "features/tasks/models/task_rules.h"

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

void addToGroup(std::vector<StaffGroup> &groups, const QString &name, const StaffMemberModel &member)
{
    auto group = std::find_if(groups.begin(), groups.end(), [&](const StaffGroup &g) { return g.name == name; });
    // Inserting can move the vector's storage, so the iterator is taken from insert's result.
    if (group == groups.end())
        group = groups.insert(groups.end(), StaffGroup{name, {}});
    group->members.push_back(member);
}

} // namespace

std::vector<StaffGroup> groupStaffForTask(const std::vector<StaffMemberModel> &staff, const QStringList &selectedIds,
                                          const TaskScope &scope)
{
    std::vector<StaffGroup> groups;
    for (const StaffMemberModel &member : staff) {
        // An inactive member without an id cannot be matched with the selection and is left out.
        if (!member.isActive && !(member.id && selectedIds.contains(*member.id)))
            continue;
        if (scope.isGlobal && member.assignedStores.empty()) {
            addToGroup(groups, kStaffWithoutStoreGroup, member);
            continue;
        }
        for (const StoreModel &store : member.assignedStores) {
            // In the global scope a member of two differently named stores appears in both groups;
            // in a store scope only under the matching one.
            if (scope.isGlobal || (scope.storeId && store.id == scope.storeId))
                addToGroup(groups, store.name, member);
        }
    }
    return groups;
}

QList<TaskReminderConfig> withReminderRule(QList<TaskReminderConfig> rules, const TaskReminderConfig &rule)
{
    if (rules.contains(rule))
        return rules;
    rules.append(rule);
    // The stable sort keeps equal minutes in order: adding 5/email to 5/push, 60/email gives
    // 5/push, 5/email, 60/email.
    std::stable_sort(rules.begin(), rules.end(), [](const TaskReminderConfig &a, const TaskReminderConfig &b) {
        return a.minutesBefore < b.minutesBefore;
    });
    return rules;
}

bool isTaskOverdue(const TaskModel &task, const QDateTime &now)
{
    // A task due exactly at now is not overdue yet, and one without a due date never is.
    return task.dueDate && *task.dueDate < now;
}

QString taskListDueText(const QDateTime &due)
{
    return due.toLocalTime().toString(u"d/M/yyyy"_s);
}

QString taskEditorDueText(const std::optional<QDateTime> &due)
{
    if (!due)
        return u"Nessuna scadenza impostata"_s;
    const QDateTime local = due->toLocalTime();
    return u"Scadenza: "_s + local.toString(u"dd/MM/yyyy"_s) + u" alle "_s + local.toString(u"HH:mm"_s);
}

} // namespace korvan

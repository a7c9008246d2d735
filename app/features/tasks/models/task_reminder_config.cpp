/*
 * Reads a reminder rule from its two required columns and writes it under the same two keys, the
 * form in which TasksRepository sends it to the backend.
 */
#include "features/tasks/models/task_reminder_config.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

const Columns<TaskReminderConfig> &TaskReminderConfig::columns()
{
    using R = TaskReminderConfig;
    static const Columns<R> list{
        column::requiredInteger(u"minutes_before"_s, &R::minutesBefore),
        column::requiredText(u"channel"_s, &R::channel),
    };
    return list;
}

QJsonObject TaskReminderConfig::toJson() const
{
    return {{u"minutes_before"_s, minutesBefore}, {u"channel"_s, channel}};
}

} // namespace korvan

#pragma once

#include "core/data/record.h"
#include "features/settings/models/reminder_default_model.h"

#include <QJsonObject>
#include <QString>

namespace korvan {

// One reminder rule of a task: how long before its due time, and by which channel ("push" or "email").
struct TaskReminderConfig
{
    qint64 minutesBefore = 0;
    QString channel;

    // The same wording as the default rules of the settings.
    [[nodiscard]] static const Columns<TaskReminderConfig> &columns();
    [[nodiscard]] QString friendlyTime() const { return korvan::friendlyTime(minutesBefore); }
    [[nodiscard]] bool isPush() const { return channel == kReminderChannelPush; }
    [[nodiscard]] QJsonObject toJson() const;

    bool operator==(const TaskReminderConfig &) const = default;
};

} // namespace korvan

#pragma once

#include "core/data/record.h"

#include <QString>

#include <optional>

namespace korvan {

inline const QString kReminderChannelPush = QStringLiteral("push");
inline const QString kReminderChannelEmail = QStringLiteral("email");

// One of a staff member's default reminders: how long before a task they are warned, and how. Any
// channel other than "push" is read as e-mail.
struct ReminderDefaultModel
{
    std::optional<QString> id;
    QString companyId;
    QString staffId;
    qint64 minutesBefore = 0;
    QString channel;

    [[nodiscard]] static const Columns<ReminderDefaultModel> &columns();
    [[nodiscard]] bool isPush() const { return channel == kReminderChannelPush; }

    bool operator==(const ReminderDefaultModel &) const = default;
};

// "45 minuti prima", "1 ora prima", "2 ore prima", "1 giorno prima", "2 giorni prima": whole hours and
// days, the remainder dropped (90 minutes read "1 ore prima").
[[nodiscard]] QString friendlyTime(qint64 minutesBefore);

} // namespace korvan

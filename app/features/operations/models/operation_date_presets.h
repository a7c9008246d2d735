#pragma once

#include "core/time/date_time_range.h"

#include <QDate>

#include <optional>

namespace korvan {

// The period shortcuts of the list's filters; "always" is no period at all.
enum class OperationDatePreset { always, today, lastSevenDays, thisMonth, lastMonth };

// The local period a shortcut stands for on the given day: whole days, from 00:00:00 to 23:59:59 with no
// milliseconds, so the list takes the end as it is. Seven days reach back six days before today.
[[nodiscard]] std::optional<DateTimeRange> operationDatePresetRange(OperationDatePreset preset, QDate today);

// The first day at 00:00:00 to the last day at 23:59:59: a period picked as two days.
[[nodiscard]] DateTimeRange wholeDaysRange(QDate first, QDate last);

} // namespace korvan

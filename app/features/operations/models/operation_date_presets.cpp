/*
 * Turns a period shortcut and a day into local start and end times by working out a first and a
 * last day for wholeDaysRange.
 */
#include "features/operations/models/operation_date_presets.h"

namespace korvan {

DateTimeRange wholeDaysRange(QDate first, QDate last)
{
    return DateTimeRange{QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59))};
}

std::optional<DateTimeRange> operationDatePresetRange(OperationDatePreset preset, QDate today)
{
    // Months are taken from their first day, where adding a month never clamps.
    const QDate monthStart(today.year(), today.month(), 1);
    switch (preset) {
    case OperationDatePreset::always:
        return std::nullopt;
    case OperationDatePreset::today:
        return wholeDaysRange(today, today);
    case OperationDatePreset::lastSevenDays:
        return wholeDaysRange(today.addDays(-6), today);
    case OperationDatePreset::thisMonth:
        // On 10 February 2024, the 1st plus a month is 1 March, and a day less is 29 February, so
        // month lengths need no table.
        return wholeDaysRange(monthStart, monthStart.addMonths(1).addDays(-1));
    case OperationDatePreset::lastMonth:
        return wholeDaysRange(monthStart.addMonths(-1), monthStart.addDays(-1));
    }
    return std::nullopt;
}

} // namespace korvan

/*
 * Turns date presets, with a given today, into ranges of whole local days and compares them with a
 * table of expected first and last days. Today is an argument, so the results don't depend on the
 * day the test runs.
 */
#include "features/operations/models/operation_date_presets.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

TEST(OperationDatePresetsTable, WholeLocalDaysWithoutMilliseconds)
{
    // The seven days include today: from 3 March 2027 back to 25 February there are seven dates,
    // while in 2028 the range starts on the 26th because 29 February takes one of them.
    const struct
    {
        const char *name;
        OperationDatePreset preset;
        QDate today;
        QDate first;
        QDate last;
    } cases[] = {
        {"today", OperationDatePreset::today, QDate(2026, 12, 14), QDate(2026, 12, 14), QDate(2026, 12, 14)},
        {"seven days, common year", OperationDatePreset::lastSevenDays, QDate(2027, 3, 3), QDate(2027, 2, 25),
         QDate(2027, 3, 3)},
        {"seven days, leap year", OperationDatePreset::lastSevenDays, QDate(2028, 3, 3), QDate(2028, 2, 26),
         QDate(2028, 3, 3)},
        {"this month on its last day", OperationDatePreset::thisMonth, QDate(2027, 1, 31), QDate(2027, 1, 1),
         QDate(2027, 1, 31)},
        {"this February, leap year", OperationDatePreset::thisMonth, QDate(2028, 2, 10), QDate(2028, 2, 1),
         QDate(2028, 2, 29)},
        {"last month in January", OperationDatePreset::lastMonth, QDate(2027, 1, 31), QDate(2026, 12, 1),
         QDate(2026, 12, 31)},
        {"last month from a 31st", OperationDatePreset::lastMonth, QDate(2027, 3, 31), QDate(2027, 2, 1),
         QDate(2027, 2, 28)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DateTimeRange> range = operationDatePresetRange(c.preset, c.today);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->start, QDateTime(c.first, QTime(0, 0)));
        EXPECT_EQ(range->end, QDateTime(c.last, QTime(23, 59, 59)));
        EXPECT_EQ(range->end.time().msec(), 0);
    }
    // The preset without bounds gives no range at all, so a caller has to test the optional before
    // reading it.
    EXPECT_FALSE(operationDatePresetRange(OperationDatePreset::always, QDate(2026, 12, 14)));
}

} // namespace
} // namespace korvan

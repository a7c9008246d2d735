/*
 * Checks the Italian working-day calendar from the bottom up: the date of Easter Monday, whether a
 * single day is worked, the count over a period and the split of a period at a reference day.
 * Saturdays are working days; Sundays, the fixed holidays and Easter Monday are not. The last two
 * groups are parameterised, with their test names built from the dates.
 */
#include "core/utils/working_days_helper.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace korvan {
namespace {

TEST(WorkingDaysHelperTest, EasterMondayFollowsTheComputus)
{
    // Easter 2024 fell on 31 March, so the Monday after it also checks the step into the next
    // month.
    EXPECT_EQ(WorkingDaysHelper::calculateEasterMonday(2024), QDate(2024, 4, 1));
    EXPECT_EQ(WorkingDaysHelper::calculateEasterMonday(2025), QDate(2025, 4, 21));
    EXPECT_EQ(WorkingDaysHelper::calculateEasterMonday(2026), QDate(2026, 4, 6));
    EXPECT_EQ(WorkingDaysHelper::calculateEasterMonday(2011), QDate(2011, 4, 25));
    // Latest and earliest possible dates of the Gregorian Easter (25 April 2038, 22 March 2285).
    EXPECT_EQ(WorkingDaysHelper::calculateEasterMonday(2038), QDate(2038, 4, 26));
    EXPECT_EQ(WorkingDaysHelper::calculateEasterMonday(2285), QDate(2285, 3, 23));
}

TEST(WorkingDaysHelperTest, SundaysHolidaysAndEasterMondayAreOff)
{
    EXPECT_FALSE(WorkingDaysHelper::isWorkingDay(QDate(2025, 3, 2)));  // Sunday
    EXPECT_TRUE(WorkingDaysHelper::isWorkingDay(QDate(2025, 3, 1)));   // Saturday
    EXPECT_FALSE(WorkingDaysHelper::isWorkingDay(QDate(2025, 4, 21))); // Easter Monday
    // Two reasons to be off meet on this date; the day after is worked, so the overlap does not
    // move a holiday on.
    EXPECT_FALSE(WorkingDaysHelper::isWorkingDay(QDate(2011, 4, 25))); // Easter Monday and Liberazione
    EXPECT_TRUE(WorkingDaysHelper::isWorkingDay(QDate(2011, 4, 26)));
    for (const ItalianHolidayDate &holiday : kItalianHolidays)
        EXPECT_FALSE(WorkingDaysHelper::isWorkingDay(QDate(2030, holiday.month, holiday.day)))
            << italianHolidayLabel(holiday.holiday).toStdString();
}

// Digits only, because GoogleTest accepts just letters, digits and underscores in the names of
// parameterised tests.
std::string dateName(QDate date)
{
    return date.toString(QStringLiteral("yyyyMMdd")).toStdString();
}

struct CountCase
{
    QDate start;
    QDate end;
    int expected;
};

// GoogleTest finds this through the namespace of CountCase, so it has to stay in the same one. It
// makes a failure show readable dates.
void PrintTo(const CountCase &c, std::ostream *os)
{
    *os << dateName(c.start) << " to " << dateName(c.end);
}

class CountWorkingDaysTest : public ::testing::TestWithParam<CountCase>
{};

TEST_P(CountWorkingDaysTest, CountsEachDateOnce)
{
    EXPECT_EQ(WorkingDaysHelper::countWorkingDays(GetParam().start, GetParam().end), GetParam().expected);
}

// Both ends are counted, so 15 April to itself gives 1, and an end before the start gives 0. March
// 2025 has 31 days less 5 Sundays, 26. April has 30 less 4 Sundays, Easter Monday and 25 April,
// 24. December has 31 less 4 Sundays and the holidays on the 8th, 25th and 26th, again 24.
INSTANTIATE_TEST_SUITE_P(Periods, CountWorkingDaysTest,
                         ::testing::Values(CountCase{QDate(2025, 3, 1), QDate(2025, 3, 31), 26},
                                           CountCase{QDate(2025, 4, 1), QDate(2025, 4, 30), 24},
                                           CountCase{QDate(2025, 12, 1), QDate(2025, 12, 31), 24},
                                           // The change to summer time on 30 March takes no day away.
                                           CountCase{QDate(2025, 3, 1), QDate(2025, 4, 30), 50},
                                           // Nor does the change back on 26 October.
                                           CountCase{QDate(2025, 10, 1), QDate(2025, 10, 31), 27},
                                           CountCase{QDate(2025, 4, 30), QDate(2025, 4, 1), 0},
                                           CountCase{QDate(2025, 4, 15), QDate(2025, 4, 15), 1}),
                         [](const ::testing::TestParamInfo<CountCase> &testCase) {
                             return "From" + dateName(testCase.param.start) + "To" + dateName(testCase.param.end);
                         });

struct PeriodCase
{
    QDate start;
    QDate end;
    QDate reference;
    WorkingDaysPeriod expected;
};

void PrintTo(const PeriodCase &c, std::ostream *os)
{
    *os << dateName(c.start) << " to " << dateName(c.end) << " at " << dateName(c.reference);
}

class WorkingDaysPeriodTest : public ::testing::TestWithParam<PeriodCase>
{};

// From within the period, the reference day belongs to both halves if it is worked. For April 2025
// seen from the 15th, the 1st to the 15th gives 13 days and the 15th to the 30th gives 12, so the
// halves add up to 25 against a total of 24. Do not derive one count from the other two.
TEST_P(WorkingDaysPeriodTest, SplitsThePeriodAtTheReferenceDay)
{
    const PeriodCase &c = GetParam();
    const WorkingDaysPeriod period = WorkingDaysHelper::calculateWorkingDaysPeriod(c.start, c.end, c.reference);
    EXPECT_EQ(period.elapsed, c.expected.elapsed);
    EXPECT_EQ(period.remaining, c.expected.remaining);
    EXPECT_EQ(period.total, c.expected.total);
}

// The expected values are elapsed, remaining and total. A reference before the period leaves all
// 24 days remaining, and one after it has all 24 elapsed. Seen from Easter Monday, 17 and 7 add up
// to exactly 24, because that day is not worked.
INSTANTIATE_TEST_SUITE_P(
    April2025, WorkingDaysPeriodTest,
    ::testing::Values(PeriodCase{QDate(2025, 4, 1), QDate(2025, 4, 30), QDate(2025, 4, 15), {13, 12, 24}},
                      PeriodCase{QDate(2025, 4, 1), QDate(2025, 4, 30), QDate(2025, 3, 31), {0, 24, 24}},
                      PeriodCase{QDate(2025, 4, 1), QDate(2025, 4, 30), QDate(2025, 5, 2), {24, 0, 24}},
                      // A period starting on a Sunday: its first day is raised to one elapsed day.
                      PeriodCase{QDate(2025, 6, 1), QDate(2025, 6, 30), QDate(2025, 6, 1), {1, 24, 24}},
                      // Easter Monday seen from within counts in neither half.
                      PeriodCase{QDate(2025, 4, 1), QDate(2025, 4, 30), QDate(2025, 4, 21), {17, 7, 24}},
                      // A single Sunday seen from within: every count is raised to 1.
                      PeriodCase{QDate(2025, 4, 6), QDate(2025, 4, 6), QDate(2025, 4, 6), {1, 1, 1}},
                      // Seen from outside, the same Sunday keeps its total of 0.
                      PeriodCase{QDate(2025, 4, 6), QDate(2025, 4, 6), QDate(2025, 4, 7), {0, 0, 0}}),
    [](const ::testing::TestParamInfo<PeriodCase> &testCase) {
        // The reference date is part of the name because several cases share the same period, and
        // names within a suite must be unique.
        return "From" + dateName(testCase.param.start) + "To" + dateName(testCase.param.end) + "At" +
               dateName(testCase.param.reference);
    });

} // namespace
} // namespace korvan

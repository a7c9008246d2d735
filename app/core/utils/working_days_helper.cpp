/*
 * Counts working days by testing each calendar day against Sunday, the fixed holiday table and a
 * computed Easter Monday. The period figures are built from that same count, so a change to
 * isWorkingDay reaches all of them.
 */
#include "core/utils/working_days_helper.h"

#include <algorithm>

namespace korvan {

namespace {

// Whole-number division and remainder that stay non-negative for the years we are given.
[[nodiscard]] constexpr int floorDiv(int a, int b)
{
    // Rounds down for a negative `a` too, where plain division rounds towards zero: -1 by 100
    // gives -1, and floorMod then gives 99. `b` must be positive.
    return (a >= 0) ? a / b : -((-a + b - 1) / b);
}

[[nodiscard]] constexpr int floorMod(int a, int b)
{
    return a - b * floorDiv(a, b);
}

} // namespace

QString italianHolidayLabel(ItalianHoliday holiday)
{
    // The result is used without an end check, so each new enumerator needs its row in
    // kItalianHolidays.
    const auto found = std::ranges::find(kItalianHolidays, holiday, &ItalianHolidayDate::holiday);
    return QString::fromUtf8(found->label);
}

bool WorkingDaysHelper::isWorkingDay(QDate date)
{
    if (date.dayOfWeek() == Qt::Sunday)
        return false;
    const bool fixedHoliday = std::ranges::any_of(kItalianHolidays, [date](const ItalianHolidayDate &h) {
        return h.day == date.day() && h.month == date.month();
    });
    if (fixedHoliday)
        return false;
    return date != calculateEasterMonday(date.year());
}

QDate WorkingDaysHelper::calculateEasterMonday(int year)
{
    // Anonymous Gregorian computus (Meeus-Jones-Butcher).
    const int a = floorMod(year, 19);
    const int b = floorDiv(year, 100);
    const int c = floorMod(year, 100);
    const int d = floorDiv(b, 4);
    const int e = floorMod(b, 4);
    const int f = floorDiv(b + 8, 25);
    const int g = floorDiv(b - f + 1, 3);
    const int h = floorMod(19 * a + b - d - g + 15, 30);
    const int i = floorDiv(c, 4);
    const int k = floorMod(c, 4);
    const int l = floorMod(32 + 2 * e + 2 * i - h - k, 7);
    const int m = floorDiv(a + 11 * h + 22 * l, 451);
    const int n = h + l - 7 * m + 114;
    // For 2025, h is 23, l is 6 and m is 0, so n is 143: 143 / 31 is month 4 and the remainder 19
    // plus 1 is day 20. Easter falls on 20 April and the Monday on the 21st.
    const QDate easterSunday(year, floorDiv(n, 31), floorMod(n, 31) + 1);
    return easterSunday.addDays(1);
}

int WorkingDaysHelper::countWorkingDays(QDate start, QDate end)
{
    int count = 0;
    // QDate steps by calendar date, so a change of the clocks never skips or repeats a day.
    for (QDate day = start; day <= end; day = day.addDays(1)) {
        if (isWorkingDay(day))
            ++count;
    }
    return count;
}

WorkingDaysPeriod WorkingDaysHelper::calculateWorkingDaysPeriod(QDate start, QDate end, QDate reference)
{
    const int total = countWorkingDays(start, end);
    if (reference < start)
        return {.elapsed = 0, .remaining = total, .total = total};
    if (reference > end)
        return {.elapsed = total, .remaining = 0, .total = total};
    // The reference lies within the period here and is counted on both sides: from Monday 3 to
    // Saturday 8 March 2025, with Wednesday as reference, elapsed is 3, remaining 4 and total 6.
    // Each figure is at least 1, even when the days counted are all holidays; the two returns
    // above have no such minimum.
    return {
        .elapsed = std::max(countWorkingDays(start, reference), 1),
        .remaining = std::max(countWorkingDays(reference, end), 1),
        .total = std::max(total, 1),
    };
}

} // namespace korvan

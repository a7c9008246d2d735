#include "core/time/calendar_arithmetic.h"

namespace korvan {

QDate normalisedDate(int year, int month, int day)
{
    // Months counted from zero make the carry a plain division, also for month 0 or below.
    const int monthIndex = month - 1;
    const int carriedYears = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
    const int firstOfMonthIndex = monthIndex - carriedYears * 12;
    const QDate first(year + carriedYears, firstOfMonthIndex + 1, 1);
    return first.addDays(day - 1);
}

QDate addMonthsCarrying(QDate date, int months)
{
    if (!date.isValid())
        return {};
    return normalisedDate(date.year(), date.month() + months, date.day());
}

} // namespace korvan

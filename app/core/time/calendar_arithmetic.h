#pragma once

#include <QDate>

namespace korvan {

// Calendar arithmetic that carries over instead of clamping: a month past December moves into the next
// year and a day the month lacks moves into the following month (31 August + 6 months is 3 March, or
// 2 March in a leap year). QDate::addMonths stops at the month's last day instead.
[[nodiscard]] QDate normalisedDate(int year, int month, int day);

// The same day number n months on, carried over as above.
[[nodiscard]] QDate addMonthsCarrying(QDate date, int months);

} // namespace korvan

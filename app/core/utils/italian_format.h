#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace korvan {

// The Italian formats that every screen and document shares.

// 1.234,56 € : thousands grouped with ".", two decimals after ",", a no-break space before the euro sign.
[[nodiscard]] QString formatEuro(double amount);
// dd/MM/yyyy
[[nodiscard]] QString formatDate(QDate date);
// dd/MM/yyyy HH:mm, in the time zone the value carries.
[[nodiscard]] QString formatDateTime(const QDateTime &dateTime);
// "Marzo 2025": the Italian month name with a capital initial and the four-digit year.
[[nodiscard]] QString formatMonthYear(QDate date);

} // namespace korvan

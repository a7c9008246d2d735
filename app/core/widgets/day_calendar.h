#pragma once

#include <QDate>

class QCalendarWidget;
class QDateTimeEdit;
class QWidget;

namespace korvan {

// A month calendar to pick a day between first and last, opened on selected. Days are chosen with the pointer or
// the arrow keys; typed digits are refused, as the toolkit's typed-date editor reads the Italian short format's
// two-digit year as a year of the first century (a typed date then jumps to the first day allowed, and the
// editor shows nonsense such as a month of -2147483648).
[[nodiscard]] QCalendarWidget *newDayCalendar(QWidget *parent, QDate first, QDate last, QDate selected);

// Lets a date field open a popup calendar, the kit's day calendar, which follows the field's range and date: the
// toolkit's own popup would take typed digits.
void setDayCalendarPopup(QDateTimeEdit &field);

} // namespace korvan

#include "core/widgets/day_calendar.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>

namespace korvan {

QCalendarWidget *newDayCalendar(QWidget *parent, QDate first, QDate last, QDate selected)
{
    auto *calendar = new QCalendarWidget(parent);
    calendar->setDateEditEnabled(false);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(selected);
    return calendar;
}

void setDayCalendarPopup(QDateTimeEdit &field)
{
    field.setCalendarPopup(true);
    // The field hands its calendar its range and date each time the popup opens.
    field.setCalendarWidget(newDayCalendar(&field, field.minimumDate(), field.maximumDate(), field.date()));
}

} // namespace korvan

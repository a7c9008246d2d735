#include "core/widgets/day_calendar.h"

#include <QCalendarWidget>

namespace korvan {

QCalendarWidget *newDayCalendar(QWidget *parent, QDate first, QDate last, QDate selected)
{
    auto *calendar = new QCalendarWidget(parent);
    calendar->setDateEditEnabled(false);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(selected);
    return calendar;
}

} // namespace korvan

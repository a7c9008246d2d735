/*
 * Asks for a delivery day and then a time in two modal dialogs, and joins the answers into one
 * local date and time. The second dialog opens only once the first is accepted.
 */
#include "features/tickets/ui/delivery_picker.h"

#include "core/widgets/day_calendar.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Adds the buttons and blocks until the dialog ends; true means OK was pressed. Call it last,
// after the column has its content, so the buttons come below it.
bool confirm(OwnedDialog<> &dialog, QVBoxLayout &column)
{
    const DialogButtons buttons = addDialogButtons(*dialog, column, u"OK"_s);
    QObject::connect(buttons.action, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    return dialog.run();
}

} // namespace

std::optional<QDateTime> pickDeliveryDateTime(QWidget *parent, const QDateTime &start)
{
    OwnedDialog<> dayDialog(parent);
    QVBoxLayout *dayColumn = buildDialogFrame(*dayDialog, u"Riconsegna prevista"_s);
    QCalendarWidget *calendar = newDayCalendar(dayDialog.get(), QDate(2020, 1, 1), QDate(2100, 1, 1), start.date());
    dayColumn->addWidget(calendar);
    if (!confirm(dayDialog, *dayColumn))
        return std::nullopt;

    const QDate day = calendar->selectedDate();
    OwnedDialog<> timeDialog(parent);
    QVBoxLayout *timeColumn = buildDialogFrame(*timeDialog, u"Ora di riconsegna"_s);
    auto *time = new QTimeEdit(start.time(), timeDialog.get());
    time->setDisplayFormat(u"HH:mm"_s);
    timeColumn->addWidget(time);
    if (!confirm(timeDialog, *timeColumn))
        return std::nullopt;
    // The editor shows no seconds but keeps those of the start time, so the time is rebuilt from
    // hour and minute: a start of 14:37:52 left untouched gives 14:37:00.
    return QDateTime(day, QTime(time->time().hour(), time->time().minute()));
}

} // namespace korvan

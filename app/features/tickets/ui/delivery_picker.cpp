#include "features/tickets/ui/delivery_picker.h"

#include "core/widgets/dialogs/dialog_frame.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

bool confirm(QDialog &dialog, QVBoxLayout &column)
{
    const DialogButtons buttons = addDialogButtons(dialog, column, u"OK"_s);
    QObject::connect(buttons.action, &QPushButton::clicked, &dialog, &QDialog::accept);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

std::optional<QDateTime> pickDeliveryDateTime(QWidget *parent, const QDateTime &start)
{
    QDialog dayDialog(parent);
    QVBoxLayout *dayColumn = buildDialogFrame(dayDialog, u"Riconsegna prevista"_s);
    auto *calendar = new QCalendarWidget(&dayDialog);
    calendar->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
    calendar->setSelectedDate(start.date());
    dayColumn->addWidget(calendar);
    if (!confirm(dayDialog, *dayColumn))
        return std::nullopt;

    QDialog timeDialog(parent);
    QVBoxLayout *timeColumn = buildDialogFrame(timeDialog, u"Ora di riconsegna"_s);
    auto *time = new QTimeEdit(start.time(), &timeDialog);
    time->setDisplayFormat(u"HH:mm"_s);
    timeColumn->addWidget(time);
    if (!confirm(timeDialog, *timeColumn))
        return std::nullopt;
    return QDateTime(calendar->selectedDate(), QTime(time->time().hour(), time->time().minute()));
}

} // namespace korvan

#include "features/settings/ui/new_reminder_dialog.h"

#include "core/widgets/dialogs/dialog_frame.h"
#include "features/settings/models/reminder_default_model.h"
#include "features/settings/ui/reminder_channel_look.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::array<qint64, 5> kMinuteChoices{5, 15, 60, 120, 1440};
constexpr qint64 kFirstChoice = 15;

} // namespace

NewReminderDialog::NewReminderDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"newReminderDialog"_s);
    QVBoxLayout *column = buildDialogFrame(*this, u"Nuova Regola di Avviso"_s);

    column->addWidget(new QLabel(u"Quando vuoi essere avvisato?"_s, this));
    m_when = new QComboBox(this);
    m_when->setObjectName(u"whenBox"_s);
    for (const qint64 minutes : kMinuteChoices)
        m_when->addItem(friendlyTime(minutes), minutes);
    m_when->setCurrentIndex(m_when->findData(kFirstChoice));
    column->addWidget(m_when);

    column->addWidget(new QLabel(u"Come vuoi essere avvisato?"_s, this));
    m_channel = new QComboBox(this);
    m_channel->setObjectName(u"channelBox"_s);
    for (const bool push : {true, false}) {
        m_channel->addItem(korvanIcon(reminderChannelIcon(push), reminderChannelColour(push)),
                           push ? u"Notifica App (Push)"_s : u"Email"_s,
                           push ? kReminderChannelPush : kReminderChannelEmail);
    }
    column->addWidget(m_channel);

    m_add = addDialogButtons(*this, *column, u"Aggiungi Regola"_s).action;
    m_add->setObjectName(u"addRuleButton"_s);
    connect(m_add, &QPushButton::clicked, this, &QDialog::accept);
}

ReminderChoice NewReminderDialog::choice() const
{
    return {.channel = m_channel->currentData().toString(), .minutesBefore = m_when->currentData().toLongLong()};
}

} // namespace korvan

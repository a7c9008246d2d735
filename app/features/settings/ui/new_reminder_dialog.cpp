/*
 * Offers a choice of lead time and channel and hands it back through choice() once accepted. Both
 * boxes carry the stored value as item data beside the visible words, so wording can be changed
 * through ReminderDialogLook without touching what is saved. The dialog itself stores nothing; the
 * opener reads the choice.
 */
#include "features/settings/ui/new_reminder_dialog.h"

#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/plain_label.h"
#include "features/settings/models/reminder_default_model.h"
#include "features/settings/ui/reminder_channel_look.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kFirstChoice = 15;

} // namespace

NewReminderDialog::NewReminderDialog(QWidget *parent, const ReminderDialogLook &look) : QDialog(parent)
{
    setObjectName(u"newReminderDialog"_s);
    QVBoxLayout *column = buildDialogFrame(*this, look.title);

    column->addWidget(new PlainLabel(look.whenLabel, this));
    m_when = new QComboBox(this);
    m_when->setObjectName(u"whenBox"_s);
    for (const qint64 minutes : look.minuteChoices)
        m_when->addItem(friendlyTime(minutes), minutes);
    // The offered minutes must include 15: findData() gives -1 for a value not in the box, and
    // that index selects nothing.
    m_when->setCurrentIndex(m_when->findData(kFirstChoice));
    column->addWidget(m_when);

    column->addWidget(new PlainLabel(look.channelLabel, this));
    m_channel = new QComboBox(this);
    m_channel->setObjectName(u"channelBox"_s);
    // Push is added first because a combo box selects the first item it receives, which makes
    // notification the initial channel.
    for (const bool push : {true, false}) {
        m_channel->addItem(korvanIcon(reminderChannelIcon(push), reminderChannelColour(push)),
                           push ? look.pushLabel : look.emailLabel,
                           push ? kReminderChannelPush : kReminderChannelEmail);
    }
    column->addWidget(m_channel);

    m_add = addDialogButtons(*this, *column, look.actionLabel).action;
    m_add->setObjectName(u"addRuleButton"_s);
    connect(m_add, &QPushButton::clicked, this, &QDialog::accept);
}

ReminderChoice NewReminderDialog::choice() const
{
    // Reads the data, not the label: "1 ora prima" comes back as 60.
    return {.channel = m_channel->currentData().toString(), .minutesBefore = m_when->currentData().toLongLong()};
}

} // namespace korvan

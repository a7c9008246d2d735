/*
 * Builds one row per ticket with a check box and keeps the answers in a hash keyed by ticket id,
 * which the boxes update as they are toggled. The confirm button only accepts the dialog, since
 * the hash is current by then. askLoanPhonesReturned runs the dialog and hands the hash out, or
 * nothing if it was not accepted.
 */
#include "features/tickets/ui/loan_phone_return_dialog.h"

#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "features/tickets/ui/dialog_title_icon.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

LoanPhoneReturnDialog::LoanPhoneReturnDialog(const std::vector<TicketModel> &tickets, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"loanPhoneReturnDialog"_s);
    QVBoxLayout *column = buildDialogFrame(*this, u"Telefoni di cortesia"_s);
    putIconBeforeTitle(*this, *column, korvanIconPixmap(KorvanIcon::warning, 28, QColor(0xFF, 0x98, 0x00)));
    bool first = true;
    for (const TicketModel &ticket : tickets) {
        const QString id = ticket.id.value_or(QString());
        // Entered up front because toggled fires only on a change: a switch nobody touches would
        // otherwise be missing from the answers.
        m_returned.insert(id, true);
        if (!first) {
            auto *divider = new QFrame(this);
            divider->setFrameShape(QFrame::HLine);
            column->addWidget(divider);
        }
        first = false;
        auto *row = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        const QString who = ticket.customer ? ticket.customer->name : u"Cliente"_s;
        auto *title = new PlainLabel(who + u" ha un telefono di cortesia in prestito."_s, this);
        title->setWordWrap(true);
        auto *subtitle = new PlainLabel(u"Confermi la riconsegna?"_s, this);
        subtitle->setStyleSheet(u"color: gray;"_s);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto *toggle = new QCheckBox(this);
        toggle->setObjectName(u"loanPhoneSwitch"_s);
        toggle->setProperty("ticketId", id);
        // Set before the connection below, so the starting state does not pass through the
        // handler.
        toggle->setChecked(m_returned.value(id, true));
        // The id is captured by value, as the loop's variable is gone when the user clicks.
        connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { m_returned.insert(id, on); });
        row->addWidget(toggle);
        column->addLayout(row);
    }
    const DialogButtons buttons = addDialogButtons(*this, *column, u"Conferma"_s);
    buttons.action->setObjectName(u"confirmLoanPhonesButton"_s);
    connect(buttons.action, &QPushButton::clicked, this, &QDialog::accept);
}

QList<QCheckBox *> LoanPhoneReturnDialog::switches() const
{
    // All switches share this object name; their ticketId property tells them apart.
    return findChildren<QCheckBox *>(u"loanPhoneSwitch"_s);
}

std::optional<QHash<QString, bool>> askLoanPhonesReturned(QWidget *parent, const std::vector<TicketModel> &tickets)
{
    OwnedDialog<LoanPhoneReturnDialog> dialog(tickets, parent);
    if (!dialog.run())
        return std::nullopt;
    // answers() refers to a member of the dialog, so the hash is copied into the result before the
    // dialog goes.
    return dialog->answers();
}

} // namespace korvan

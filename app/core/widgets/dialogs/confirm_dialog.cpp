/*
 * Builds a two-button question and turns its outcome into a bool. Only the confirm button is
 * connected to accept; cancel rejects, as Escape does in any QDialog. The static ask creates the
 * dialog, waits for it and returns the answer, so callers need not keep the object.
 */
#include "core/widgets/dialogs/confirm_dialog.h"

#include "core/theme/korvan_theme.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

ConfirmDialog::ConfirmDialog(ConfirmOptions options, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"confirmDialog"_s);
    QVBoxLayout *column = buildDialogFrame(*this, options.title, DialogClose::none, options.titleIcon);
    auto *text = new PlainLabel(options.text, this);
    text->setObjectName(u"confirmText"_s);
    text->setWordWrap(true);
    column->addWidget(text);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(options.cancelLabel, this);
    m_cancel->setObjectName(u"confirmCancel"_s);
    m_cancel->setFlat(true);
    buttons->addWidget(m_cancel);
    m_confirm = new QPushButton(options.confirmLabel, this);
    m_confirm->setObjectName(u"confirmAccept"_s);
    if (options.destructive)
        m_confirm->setProperty(kKorvanRoleProperty, kRoleDestructive);
    if (options.confirmIcon)
        setButtonTextIcon(*m_confirm, *options.confirmIcon);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    // Enter gives the safe answer to a destructive question.
    QPushButton *byDefault = options.destructive ? m_cancel : m_confirm;
    // Push buttons in a dialog are auto-default, and would take over Enter whenever they have the
    // focus. With that off for both, Enter stays with the default chosen above, even after Tab
    // moves the focus to the other button.
    m_cancel->setAutoDefault(false);
    m_confirm->setAutoDefault(false);
    byDefault->setDefault(true);
    byDefault->setFocus();
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool ConfirmDialog::ask(QWidget *parent, ConfirmOptions options)
{
    OwnedDialog<ConfirmDialog> dialog(std::move(options), parent);
    return dialog.run();
}

} // namespace korvan

/*
 * Builds a modal question for a file's name and turns the way it closes into an optional answer.
 * Callers go through ask, which runs the dialog and reads answer afterwards; the answer stays
 * empty unless confirm stored one. Enter in the field and the confirm button meet in confirm,
 * while the skip button and Escape take separate paths, so that Escape can be switched off without
 * disabling the skip button.
 */
#include "features/attachments/ui/quick_rename_dialog.h"

#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/plain_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QuickRenameDialog::QuickRenameDialog(QuickRenameOptions options, QWidget *preview, QWidget *parent)
    : QDialog(parent), m_dismissible(options.dismissible)
{
    setObjectName(u"quickRenameDialog"_s);
    setMinimumWidth(420);
    QVBoxLayout *column = buildDialogFrame(*this, options.title);

    if (preview) {
        auto *box = new QFrame(this);
        box->setObjectName(u"renamePreviewBox"_s);
        box->setFixedHeight(kPreviewHeight);
        box->setStyleSheet(u"#renamePreviewBox { border: 1px solid #9E9E9E; border-radius: 4px; }"_s);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(4, 4, 4, 4);
        // The box becomes the preview's parent, so the preview is destroyed together with the
        // dialog.
        preview->setParent(box);
        boxLayout->addWidget(preview, 0, Qt::AlignCenter);
        column->addWidget(box);
    }

    auto *row = new QHBoxLayout;
    m_field =
        new KorvanTextField({.label = options.fieldLabel, .onSubmitted = [this](const QString &) { confirm(); }}, this);
    m_field->setText(options.initialName);
    row->addWidget(m_field, 1);
    if (!options.suffix.isEmpty()) {
        auto *suffix = new PlainLabel(options.suffix, this);
        suffix->setObjectName(u"renameSuffix"_s);
        row->addWidget(suffix, 0, Qt::AlignBottom);
    }
    column->addLayout(row);

    const DialogButtons buttons = addDialogButtons(*this, *column, options.confirmLabel, options.skipLabel);
    m_skip = buttons.cancel;
    m_confirm = buttons.action;
    m_skip->setObjectName(u"renameSkip"_s);
    m_confirm->setObjectName(u"renameConfirm"_s);
    // "Salta" always answers nothing, also where Escape is held back.
    disconnect(m_skip, &QPushButton::clicked, this, &QDialog::reject);
    // Calls done directly, because reject is overridden here and does nothing when the dialog is
    // not dismissible.
    connect(m_skip, &QPushButton::clicked, this, [this] { done(Rejected); });
    connect(m_confirm, &QPushButton::clicked, this, &QuickRenameDialog::confirm);
}

std::optional<QString> QuickRenameDialog::ask(QWidget *parent, QuickRenameOptions options, QWidget *preview)
{
    OwnedDialog<QuickRenameDialog> dialog(std::move(options), preview, parent);
    dialog.run();
    return dialog.get() ? dialog->answer() : std::nullopt;
}

QLineEdit *QuickRenameDialog::nameField() const
{
    // Gives null when the field's editor is not a QLineEdit, so callers check the result.
    return qobject_cast<QLineEdit *>(m_field->editor());
}

// QDialog sends both Escape and a window close through here; returning without the base call
// leaves the dialog open.
void QuickRenameDialog::reject()
{
    if (m_dismissible)
        QDialog::reject();
}

void QuickRenameDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once drawn, so that the whole name is ready to be typed over.
    QTimer::singleShot(0, this, [this] {
        if (QLineEdit *line = nameField()) {
            line->setFocus();
            line->selectAll();
        }
    });
}

void QuickRenameDialog::confirm()
{
    // Stored before done ends the dialog. A field left blank still gives an answer, an empty
    // string, which differs from the nullopt of a skip.
    m_answer = m_field->text();
    done(Accepted);
}

} // namespace korvan

#pragma once

#include <QString>

class QDialog;
class QPushButton;
class QVBoxLayout;

namespace korvan {

// Whether a dialog's header ends with a close button ("dialogClose"), which closes it with nothing.
enum class DialogClose { none, button };

// The shape every dialog of the program shares, in place of the bottom sheets of a phone: modal, the
// title in the theme's large title style on top, then the dialog's content.
QVBoxLayout *buildDialogFrame(QDialog &dialog, const QString &title, DialogClose close = DialogClose::none);

struct DialogButtons
{
    QPushButton *cancel = nullptr;
    QPushButton *action = nullptr;
};

// The row that ends a form dialog, at its right: the cancel button, which closes the dialog with
// nothing, and the action, whose click the dialog handles. Neither takes Enter: the fields do.
DialogButtons addDialogButtons(QDialog &dialog, QVBoxLayout &column, const QString &actionLabel,
                               const QString &cancelLabel = QStringLiteral("Annulla"));

} // namespace korvan

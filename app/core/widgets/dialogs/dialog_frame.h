#pragma once

#include "core/widgets/korvan_icons.h"

#include <QColor>
#include <QString>

#include <optional>

class QDialog;
class QPushButton;
class QVBoxLayout;

namespace korvan {

// Whether a dialog's header ends with a close button ("dialogClose"), which closes it with nothing.
enum class DialogClose { none, button };

// The glyph before a dialog's title ("dialogTitleIcon"); on a badge, it stands on a round tint of its colour.
struct DialogTitleIcon
{
    KorvanIcon icon;
    QColor colour;
    bool badge = false;
};

// The shape every dialog of the program shares, in place of the bottom sheets of a phone: modal, the
// title in the theme's large title style on top, then the dialog's content.
QVBoxLayout *buildDialogFrame(QDialog &dialog, const QString &title, DialogClose close = DialogClose::none,
                              std::optional<DialogTitleIcon> icon = std::nullopt);

// Lets a click anywhere outside the dialog close it with nothing, as its cancel does. The click only closes:
// it never reaches the window beneath, so it cannot press a button there. A window shown while the dialog is open
// closes it, unless it is a dialog that a click outside closes too (a dialog over it is one).
void closeOnClickOutside(QDialog &dialog);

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

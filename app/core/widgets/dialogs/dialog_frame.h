#pragma once

#include <QString>

class QDialog;
class QVBoxLayout;

namespace korvan {

// The shape every dialog of the program shares, in place of the bottom sheets of a phone: modal, the
// title in the theme's large title style on top, then the dialog's content.
QVBoxLayout *buildDialogFrame(QDialog &dialog, const QString &title);

} // namespace korvan

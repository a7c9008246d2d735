#pragma once

#include <QPixmap>

class QDialog;
class QVBoxLayout;

namespace korvan {

// Places the icon before the title of a dialog built with buildDialogFrame.
void putIconBeforeTitle(QDialog &dialog, QVBoxLayout &column, const QPixmap &icon);

} // namespace korvan

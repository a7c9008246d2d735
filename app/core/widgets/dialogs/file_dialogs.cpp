/*
 * Runs a file dialog set up by its arguments and returns the chosen paths, or an empty list when
 * the run does not end in acceptance.
 */
#include "core/widgets/dialogs/file_dialogs.h"

#include "core/widgets/dialogs/owned_dialog.h"

namespace korvan {

QStringList askPaths(QWidget *parent, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, const QString &title,
                     const QString &start, const QString &filter)
{
    OwnedDialog<QFileDialog> dialog(parent, title, start, filter);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    // Files are hidden only when a directory is being picked.
    dialog->setOption(QFileDialog::ShowDirsOnly, mode == QFileDialog::Directory);
    return dialog.run() ? dialog->selectedFiles() : QStringList();
}

} // namespace korvan

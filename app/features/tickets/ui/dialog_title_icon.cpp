/*
 * Finds a dialog's title label by object name and moves it into a new row behind an icon, in the
 * same place in the column.
 */
#include "features/tickets/ui/dialog_title_icon.h"

#include "core/widgets/plain_label.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korvan {

void putIconBeforeTitle(QDialog &dialog, QVBoxLayout &column, const QPixmap &icon)
{
    auto *title = dialog.findChild<QLabel *>(QStringLiteral("dialogTitle"));
    if (!title)
        return;
    // Read before removal, which loses the position; -1 puts the row on top.
    const int at = column.indexOf(title);
    column.removeWidget(title);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *mark = new PlainLabel(&dialog);
    mark->setObjectName(QStringLiteral("dialogTitleIcon"));
    mark->setPixmap(icon);
    row->addWidget(mark);
    row->addWidget(title, 1);
    column.insertLayout(at < 0 ? 0 : at, row);
}

} // namespace korvan

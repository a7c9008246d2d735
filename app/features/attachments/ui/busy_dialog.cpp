/*
 * Builds a modal spinner, shows it without blocking, and ends it later through a QPointer, which
 * turns null by itself if the parent destroys the dialog first.
 */
#include "features/attachments/ui/busy_dialog.h"

#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"

#include <QVBoxLayout>

namespace korvan {

BusyDialog::BusyDialog(QWidget *parent, const QString &text) : QDialog(parent)
{
    setObjectName(QStringLiteral("busyDialog"));
    setModal(true);
    deleteOnClose(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->addWidget(centredProgressSpinner(36, this));
    if (!text.isEmpty()) {
        auto *line = new PlainLabel(text, this);
        line->setObjectName(QStringLiteral("busyText"));
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
    }
}

QPointer<BusyDialog> BusyDialog::open(QWidget *parent, const QString &text)
{
    auto *dialog = new BusyDialog(parent, text);
    // Qualified because the static open of this class hides the inherited one.
    dialog->QDialog::open();
    return dialog;
}

void BusyDialog::finish(QPointer<BusyDialog> &dialog)
{
    // Uses done() since reject() is overridden to do nothing; a null pointer is passed over, so
    // finishing twice does no harm.
    if (dialog)
        dialog->done(Accepted);
    dialog.clear();
}

} // namespace korvan

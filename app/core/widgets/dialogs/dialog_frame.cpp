#include "core/widgets/dialogs/dialog_frame.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace korvan {

QVBoxLayout *buildDialogFrame(QDialog &dialog, const QString &title)
{
    dialog.setModal(true);
    dialog.setWindowTitle(title);
    auto *column = new QVBoxLayout(&dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto *heading = new QLabel(title, &dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    applyTextStyle(*heading, KorvanThemeContext::of(&dialog).titleLarge());
    column->addWidget(heading);
    return column;
}

} // namespace korvan

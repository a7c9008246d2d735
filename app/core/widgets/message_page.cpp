/*
 * Sets up a widget without a layout as a page with a centred heading, and returns the column for
 * the caller to fill below it.
 */
#include "core/widgets/message_page.h"

#include "core/theme/korvan_theme.h"
#include "core/widgets/plain_label.h"

#include <QVBoxLayout>

namespace korvan {

QVBoxLayout *startMessagePage(QWidget &page, const QString &objectName, const QString &title)
{
    page.setObjectName(objectName);
    page.setProperty(kKorvanRoleProperty, kRolePage);
    // Without this, a QWidget subclass would not paint its style sheet background.
    page.setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(&page);
    column->setSpacing(12);
    column->addStretch();
    auto *heading = new PlainLabel(title, &page);
    heading->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    column->addWidget(heading, 0, Qt::AlignHCenter);
    return column;
}

} // namespace korvan

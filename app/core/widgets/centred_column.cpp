#include "core/widgets/centred_column.h"

#include "core/theme/korvan_theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

QWidget *centredScrollingColumn(QWidget *screen)
{
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(screen);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    page->setProperty(kKorvanRoleProperty, kRolePage);
    auto *centre = new QHBoxLayout(page);
    auto *column = new QWidget(page);
    centre->addStretch();
    centre->addWidget(column);
    centre->addStretch();
    scroll->setWidget(page);
    return column;
}

} // namespace korvan

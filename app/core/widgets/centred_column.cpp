#include "core/widgets/centred_column.h"

#include "core/theme/korvan_theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

QWidget *centredScrollingColumn(QWidget *screen, int maximumWidth)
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
    // A column that fills the page takes all of the spare width up to its maximum; the stretches beside it
    // only centre what is left over.
    const bool fills = maximumWidth > 0;
    if (fills) {
        column->setMaximumWidth(maximumWidth);
        column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    centre->addStretch();
    centre->addWidget(column, fills ? 1 : 0);
    centre->addStretch();
    scroll->setWidget(page);
    return column;
}

} // namespace korvan

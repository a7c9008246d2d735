/*
 * Takes items from the front until takeAt() returns null, deleting each one because the layout has
 * given up ownership.
 */
#include "core/widgets/layout_emptying.h"

#include <QLayout>
#include <QWidget>

namespace korvan {

void emptyLayoutLater(QLayout &layout)
{
    while (QLayoutItem *item = layout.takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace korvan

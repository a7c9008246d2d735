/*
 * Places items row by row in equal columns, in the order they were added. The column count follows
 * from the current width, and the height from the number of rows, which is reported through
 * height-for-width. A change of items, extent or width both re-arranges them and tells the parent
 * layout.
 */
#include "core/widgets/max_extent_grid.h"

#include <QResizeEvent>

#include <cmath>

namespace korvan {

MaxExtentGrid::MaxExtentGrid(int maxItemWidth, int itemHeight, int spacing, QWidget *parent)
    : QWidget(parent), m_maxItemWidth(maxItemWidth), m_itemHeight(itemHeight), m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MaxExtentGrid::addItem(QWidget *item)
{
    item->setParent(this);
    m_items.push_back(item);
    item->show();
    updateGeometry();
    arrange();
}

void MaxExtentGrid::setItemExtent(int maxItemWidth, int itemHeight)
{
    if (maxItemWidth == m_maxItemWidth && itemHeight == m_itemHeight)
        return;
    m_maxItemWidth = maxItemWidth;
    m_itemHeight = itemHeight;
    updateGeometry();
    arrange();
}

int MaxExtentGrid::columnsFor(int width, int maxItemWidth, int spacing)
{
    // An item and the gap after it take at most this much; a partly filled last share is one more column.
    const int share = maxItemWidth + spacing;
    // For width 500, items of 200 and spacing 10, 500 / 210 is about 2.4, so 3 columns of 160.
    // Width 0 still gives one.
    return std::max(1, int(std::ceil(double(width) / share)));
}

int MaxExtentGrid::heightForWidth(int width) const
{
    if (m_items.empty())
        return 0;
    const int columns = columnsFor(width, m_maxItemWidth, m_spacing);
    // Rounds up: 7 items in 3 columns take 3 rows.
    const int rows = (int(m_items.size()) + columns - 1) / columns;
    return rows * m_itemHeight + (rows - 1) * m_spacing;
}

QSize MaxExtentGrid::sizeHint() const
{
    return {m_maxItemWidth, heightForWidth(m_maxItemWidth)};
}

QSize MaxExtentGrid::minimumSizeHint() const
{
    return {0, heightForWidth(width())};
}

void MaxExtentGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Height alone does not affect the columns.
    if (event->oldSize().width() != event->size().width()) {
        arrange();
        updateGeometry();
    }
}

void MaxExtentGrid::arrange()
{
    const int columns = columnCount();
    const double cellWidth = double(width() - (columns - 1) * m_spacing) / columns;
    for (int index = 0; index < int(m_items.size()); ++index) {
        const int row = index / columns;
        const int column = index % columns;
        // Both edges are rounded from exact positions, so errors do not add up: 3 columns in 100
        // with spacing 10 are 27, 26 and 27 wide.
        const int left = int(std::lround(column * (cellWidth + m_spacing)));
        const int right = int(std::lround(column * (cellWidth + m_spacing) + cellWidth));
        m_items[size_t(index)]->setGeometry(left, row * (m_itemHeight + m_spacing), right - left, m_itemHeight);
    }
}

} // namespace korvan

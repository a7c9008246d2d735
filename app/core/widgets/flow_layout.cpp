/*
 * Breaks a row of layout items into lines by width, with one routine, arrange(), serving both to
 * measure and to place. Qt asks heightForWidth() for the height at a width and later hands the
 * final rectangle to setGeometry(); as both run the same code, the measured height matches the
 * lines placed. The layout owns its items from addItem() until takeAt() gives them back.
 */
#include "core/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace korvan {

FlowLayout::FlowLayout(QWidget *parent, int spacing, Lines lines) : QLayout(parent), m_gap(spacing), m_lines(lines)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() answers null once the list is empty, which ends the loop. Deleting an item does not
    // delete the widget it holds.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // An index out of range gives null, which is how Qt's layout code finds the end of the items.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // Only the width matters to arrange(), so a height of 0 will do.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Large enough for the widest and the tallest item, each alone on a line: minimums of 80 by 20
    // and 50 by 32 give 80 by 32 before margins.
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // An item wider than a whole line (a title that can wrap) takes the line, down to its own minimum.
    const auto sizeOf = [&area](QLayoutItem *item) {
        QSize size = item->sizeHint();
        if (size.width() > area.width()) {
            size.setWidth(std::max(area.width(), item->minimumSize().width()));
            if (item->hasHeightForWidth())
                size.setHeight(item->heightForWidth(size.width()));
        }
        return size;
    };
    int y = area.y();
    int lineWidth = 0;
    int lineHeight = 0;
    QList<QLayoutItem *> line;
    // A line is placed once it is known whole: centring needs its width.
    const auto placeLine = [&] {
        int x = area.x() + (m_lines == Lines::centred ? std::max(0, (area.width() - lineWidth) / 2) : 0);
        for (QLayoutItem *item : std::as_const(line)) {
            const QSize size = sizeOf(item);
            if (place)
                item->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + m_gap;
        }
        line.clear();
    };
    for (QLayoutItem *item : m_items) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize size = sizeOf(item);
        // The first item of a line is taken whatever its width, so no line is left empty. With a
        // gap of 8 and a width of 200, items of 90, 90 and 60 break before the third, as 188 + 8 +
        // 60 is 256.
        if (!line.isEmpty() && lineWidth + m_gap + size.width() > area.width()) {
            placeLine();
            y += lineHeight + m_gap;
            lineWidth = 0;
            lineHeight = 0;
        }
        lineWidth += (line.isEmpty() ? 0 : m_gap) + size.width();
        lineHeight = std::max(lineHeight, size.height());
        line.append(item);
    }
    // The loop places a line only when the next one begins, so the last is still waiting here.
    placeLine();
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

} // namespace korvan

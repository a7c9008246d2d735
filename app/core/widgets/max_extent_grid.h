#pragma once

#include <QWidget>

#include <vector>

namespace korvan {

// A grid of items of one height that lays out as many columns as fit with items at most a given width,
// sharing the width equally; it re-lays its items whenever its width changes, down to a single column.
class MaxExtentGrid final : public QWidget
{
    Q_OBJECT
public:
    MaxExtentGrid(int maxItemWidth, int itemHeight, int spacing, QWidget *parent = nullptr);

    // The grid takes the item over and places it after the others.
    void addItem(QWidget *item);
    // A page whose cards change shape with its width sets the new widest item and height here.
    void setItemExtent(int maxItemWidth, int itemHeight);

    // Columns for a width: the fewest that keep every item within the largest width, at least one.
    [[nodiscard]] static int columnsFor(int width, int maxItemWidth, int spacing);
    [[nodiscard]] int columnCount() const { return columnsFor(width(), m_maxItemWidth, m_spacing); }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    int m_maxItemWidth;
    int m_itemHeight;
    int m_spacing;
    std::vector<QWidget *> m_items;
};

} // namespace korvan

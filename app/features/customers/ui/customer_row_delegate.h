#pragma once

#include "core/widgets/painted_buttons.h"

#include <QStyledItemDelegate>

class QStyleOptionToolButton;

namespace korvan {

// Draws a register row as the style draws a list item (avatar letter, name and the line of contacts),
// with the edit button painted at its right end. A click on that button asks to edit the row's
// customer; anywhere else the row behaves as any list item.
class CustomerRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where a row drawn in `rowRect` has its edit button.
    [[nodiscard]] static QRect editButtonRect(const QRect &rowRect, const QWidget *view);

Q_SIGNALS:
    void editRequested(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    [[nodiscard]] static QStyleOptionToolButton editButtonOption(const QRect &rowRect, const QWidget *view);
    [[nodiscard]] static std::vector<PaintedButton> buttons(const QRect &rowRect, const QWidget *view);
};

} // namespace korvan

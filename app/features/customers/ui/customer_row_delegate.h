#pragma once

#include "core/widgets/painted_buttons.h"

class QStyleOptionToolButton;

namespace korvan {

// Draws a register row as the style draws a list item (avatar letter, name and the line of contacts),
// with the edit button painted at its right end. A click on that button asks to edit the row's
// customer; a click anywhere else asks to open it.
class CustomerRowDelegate final : public PaintedButtonsDelegate
{
    Q_OBJECT
public:
    using PaintedButtonsDelegate::PaintedButtonsDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] std::vector<PaintedButton> buttons(const QRect &rowRect, const QModelIndex &index,
                                                     const QWidget *view) const override;

    // Where a row drawn in `rowRect` has its edit button.
    [[nodiscard]] static QRect editButtonRect(const QRect &rowRect, const QWidget *view);

Q_SIGNALS:
    void editRequested(const QModelIndex &index);
    void openRequested(const QModelIndex &index);

protected:
    void buttonClicked(const QModelIndex &index, const PaintedButton &button) override;
    void rowClicked(const QModelIndex &index, QPoint at) override;

private:
    [[nodiscard]] static QStyleOptionToolButton editButtonOption(const QRect &rowRect, const QWidget *view);
};

} // namespace korvan

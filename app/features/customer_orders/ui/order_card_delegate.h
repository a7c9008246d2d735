#pragma once

#include "core/widgets/record_table_model.h"
#include "features/customer_orders/ui/order_card_layout.h"

#include <QPushButton>

#include <memory>

namespace korvan {

// Draws each order of the list as its card: date, store, notice badge, status pill and label button;
// product and price; customer, channel, cash code and deposit; tags; "Segna arrivato" while the product
// is awaited. The buttons are drawn and hit-tested here; a click anywhere else on the card opens it.
class OrderCardDelegate final : public PaintedButtonsDelegate
{
    Q_OBJECT
public:
    OrderCardDelegate(const RecordTableModel<CustomerOrderModel> *rows, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The card of a row drawn in `rowRect` of `view`, and its buttons where they are drawn.
    [[nodiscard]] QRect cardRect(const QRect &rowRect, const QModelIndex &index, const QWidget *view) const;
    [[nodiscard]] std::vector<PaintedButton> buttons(const QRect &rowRect, const QModelIndex &index,
                                                     const QWidget *view) const override;

Q_SIGNALS:
    void openRequested(const QModelIndex &index);
    // `button` is where the button is drawn, in the view's drawing area.
    void actionRequested(const QModelIndex &index, OrderCardAction action, const QRect &button);

protected:
    void buttonClicked(const QModelIndex &index, const PaintedButton &button) override;
    void rowClicked(const QModelIndex &index, QPoint at) override;

private:
    [[nodiscard]] OrderCardLayout layoutOf(const QModelIndex &index, int width, const QWidget *view) const;

    const RecordTableModel<CustomerOrderModel> *m_rows;
    // Never shown: "Segna arrivato" is drawn as the program's style sheet draws this push button.
    std::unique_ptr<QPushButton> m_buttonLook;
};

} // namespace korvan

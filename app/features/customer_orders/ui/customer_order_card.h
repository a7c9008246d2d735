#pragma once

#include "features/customer_orders/models/customer_order_model.h"

#include <QFrame>

#include <functional>

class QPushButton;
class QToolButton;

namespace korvan {

struct OrderCardActions
{
    std::function<void(const CustomerOrderModel &)> open;
    std::function<void(const CustomerOrderModel &, CustomerOrderStatus)> changeStatus;
    std::function<void(const CustomerOrderModel &)> markArrived;
    std::function<void(const CustomerOrderModel &)> printLabel;
};

// One order of the list: date, store, notice badge and status menu; product and price; customer,
// channel, code and deposit; tags; "Segna arrivato" while the product is awaited. A click opens it.
class CustomerOrderCard final : public QFrame
{
    Q_OBJECT
public:
    CustomerOrderCard(CustomerOrderModel order, OrderCardActions actions, QWidget *parent = nullptr);

    [[nodiscard]] const CustomerOrderModel &order() const { return m_order; }
    [[nodiscard]] QToolButton *statusPill() const { return m_status; }
    [[nodiscard]] QPushButton *arrivedButton() const { return m_arrived; }
    [[nodiscard]] QString text() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CustomerOrderModel m_order;
    OrderCardActions m_actions;
    QToolButton *m_status = nullptr;
    QPushButton *m_arrived = nullptr;
};

} // namespace korvan

#pragma once

#include "features/customer_orders/models/customer_order_model.h"

#include <QList>
#include <QString>

namespace korvan::order_notice {

// The pieces both notices, e-mail and WhatsApp, share.
[[nodiscard]] QString customerName(const CustomerOrderModel &order);
// The product, with " (xN)" from two pieces up.
[[nodiscard]] QString productText(const CustomerOrderModel &order);
[[nodiscard]] QString storeName(const CustomerOrderModel &order);
// One priced line of a notice; the highlighted one is what the customer still pays.
struct OrderPriceRow
{
    bool highlight = false;
    QString label;
    QString value;

    bool operator==(const OrderPriceRow &) const = default;
};

// The price lines of the receipt or, with arrival, of the arrival notice, as the e-mail words them.
[[nodiscard]] QList<OrderPriceRow> priceRows(const CustomerOrderModel &order, bool arrival);

// What is left to pay: price minus deposit, never below 0.
[[nodiscard]] double residual(const CustomerOrderModel &order);

} // namespace korvan::order_notice

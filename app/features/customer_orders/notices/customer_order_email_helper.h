#pragma once

#include "features/customer_orders/models/customer_order_model.h"

#include <QString>

namespace korvan {

struct OrderEmail
{
    QString html;
    QString subject;
    QString text;

    bool operator==(const OrderEmail &) const = default;
};

// The receipt and arrival e-mails of an order: a plain text and an HTML card with the same content.
class CustomerOrderEmailHelper final
{
public:
    [[nodiscard]] static OrderEmail buildOrderReceiptEmail(const CustomerOrderModel &order);
    [[nodiscard]] static OrderEmail buildOrderArrivedEmail(const CustomerOrderModel &order);
    [[nodiscard]] static QString escapeHtml(const QString &text);
};

} // namespace korvan

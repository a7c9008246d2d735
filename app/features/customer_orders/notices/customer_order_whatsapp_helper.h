#pragma once

#include "features/customer_orders/models/customer_order_model.h"

#include <QString>

namespace korvan {

// The receipt and arrival messages of an order, in WhatsApp's bold (*…*) and bullets.
class CustomerOrderWhatsAppHelper final
{
public:
    [[nodiscard]] static QString buildOrderReceiptMessage(const CustomerOrderModel &order);
    [[nodiscard]] static QString buildOrderArrivedMessage(const CustomerOrderModel &order);
};

} // namespace korvan

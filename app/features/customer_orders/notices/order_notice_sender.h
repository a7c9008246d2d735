#pragma once

#include "features/customer_orders/models/customer_order_model.h"
#include "features/customer_orders/models/order_notification_result.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace korvan {

class EmailService;
class WhatsAppService;

// Sends an order's notices on the channel the customer prefers. The call preferences get none: the
// staff tell the customer by hand. Never fails: a refused send comes back as an unsuccessful result.
class OrderNoticeSender final
{
public:
    OrderNoticeSender(std::shared_ptr<EmailService> email, std::shared_ptr<WhatsAppService> whatsApp);

    [[nodiscard]] QCoro::Task<std::optional<OrderNotificationResult>> sendReceipt(CustomerOrderModel order) const;
    [[nodiscard]] QCoro::Task<std::optional<OrderNotificationResult>> sendArrival(CustomerOrderModel order) const;

private:
    [[nodiscard]] QCoro::Task<std::optional<OrderNotificationResult>> send(CustomerOrderModel order,
                                                                           bool arrival) const;

    std::shared_ptr<EmailService> m_email;
    std::shared_ptr<WhatsAppService> m_whatsApp;
};

} // namespace korvan

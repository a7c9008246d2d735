/*
 * Sends a receipt or arrival notice over the channel chosen in the order. Both public methods lead
 * to send, which picks the channel, has the matching helper build the content, awaits the service
 * and turns its reply into an OrderNotificationResult.
 */
#include "features/customer_orders/notices/order_notice_sender.h"

#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "features/customer_orders/notices/customer_order_email_helper.h"
#include "features/customer_orders/notices/customer_order_whatsapp_helper.h"

namespace korvan {

OrderNoticeSender::OrderNoticeSender(std::shared_ptr<EmailService> email, std::shared_ptr<WhatsAppService> whatsApp)
    : m_email(std::move(email)), m_whatsApp(std::move(whatsApp))
{
}

QCoro::Task<std::optional<OrderNotificationResult>> OrderNoticeSender::sendReceipt(CustomerOrderModel order) const
{
    // No coroutine itself: it moves the order into send and returns that task.
    return send(std::move(order), false);
}

QCoro::Task<std::optional<OrderNotificationResult>> OrderNoticeSender::sendArrival(CustomerOrderModel order) const
{
    return send(std::move(order), true);
}

// The order is taken by value so that the coroutine owns it; a reference could dangle once the
// caller has gone on while the service is awaited.
QCoro::Task<std::optional<OrderNotificationResult>> OrderNoticeSender::send(CustomerOrderModel order,
                                                                            bool arrival) const
{
    const ContactPreferenceInfo &preference = contactPreferenceInfo(order.contactPreference);
    // Kept as a local because it is needed again after the await, as the fallback when the reply
    // names no recipient.
    const QString destination = order.effectiveContactDestination();
    if (preference.isWhatsApp) {
        const QString message = arrival ? CustomerOrderWhatsAppHelper::buildOrderArrivedMessage(order)
                                        : CustomerOrderWhatsAppHelper::buildOrderReceiptMessage(order);
        const WhatsAppResponse response = co_await m_whatsApp->sendMessage(destination, message);
        co_return OrderNotificationResult::fromWhatsApp(response, destination);
    }
    if (preference.isEmail) {
        const OrderEmail email = arrival ? CustomerOrderEmailHelper::buildOrderArrivedEmail(order)
                                         : CustomerOrderEmailHelper::buildOrderReceiptEmail(order);
        // Both bodies go along, the plain text before the HTML; both are strings, so swapping them
        // would still compile.
        const EmailResponse response = co_await m_email->sendEmail(destination, email.subject, email.text, email.html);
        co_return OrderNotificationResult::fromEmail(response, destination);
    }
    // An empty optional means that this channel has no automatic notice, which differs from a
    // result with success false, where a send was tried.
    co_return std::nullopt;
}

} // namespace korvan

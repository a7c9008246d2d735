/*
 * Brings the replies of the two messaging services into one result type and words a failed receipt
 * for the staff.
 */
#include "features/customer_orders/models/order_notification_result.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QString orderNotificationChannelLabel(OrderNotificationChannel channel)
{
    return channel == OrderNotificationChannel::whatsapp ? u"WhatsApp"_s : u"Email"_s;
}

OrderNotificationResult OrderNotificationResult::fromWhatsApp(const WhatsAppResponse &response,
                                                              const QString &destination)
{
    // A reply without a phone falls back to the destination passed in, so the result still says
    // where the notice was headed.
    return {OrderNotificationChannel::whatsapp, response.success, response.exists, response.phone.value_or(destination),
            response.error};
}

OrderNotificationResult OrderNotificationResult::fromEmail(const EmailResponse &response, const QString &destination)
{
    // E-mail leaves exists unset, as it has no registration to report.
    return {OrderNotificationChannel::email, response.success, std::nullopt, response.to.value_or(destination),
            response.error};
}

QString orderReceiptFailureText(const OrderNotificationResult &receipt)
{
    return u"Ordine creato, ma ricevuta "_s + orderNotificationChannelLabel(receipt.channel) + u" non inviata: "_s +
           receipt.error.value_or(u"errore sconosciuto"_s);
}

bool OrderNotificationResult::isNumberNotOnWhatsApp() const
{
    // An unset exists does not equal false, so an unknown registration gives false here. The error
    // must also mention WhatsApp, in whatever letter case.
    return channel == OrderNotificationChannel::whatsapp && exists == false &&
           error.value_or(QString()).toLower().contains(u"whatsapp"_s);
}

} // namespace korvan

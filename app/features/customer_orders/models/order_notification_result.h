#pragma once

#include "core/messaging/message_responses.h"

#include <QString>

#include <optional>

namespace korvan {

enum class OrderNotificationChannel { whatsapp, email };

// "WhatsApp" or "Email", as the screens put it into their sentences.
[[nodiscard]] QString orderNotificationChannelLabel(OrderNotificationChannel channel);

// How one automatic notice to a customer went.
struct OrderNotificationResult
{
    OrderNotificationChannel channel = OrderNotificationChannel::whatsapp;
    bool success = false;
    // WhatsApp only: whether the number is registered there.
    std::optional<bool> exists;
    QString destination;
    std::optional<QString> error;

    [[nodiscard]] static OrderNotificationResult fromWhatsApp(const WhatsAppResponse &response,
                                                              const QString &destination);
    [[nodiscard]] static OrderNotificationResult fromEmail(const EmailResponse &response, const QString &destination);

    // The number has no WhatsApp: the staff should call or pick another channel rather than retry.
    [[nodiscard]] bool isNumberNotOnWhatsApp() const;

    bool operator==(const OrderNotificationResult &) const = default;
};

// What the staff is told of a receipt that did not reach the customer.
[[nodiscard]] QString orderReceiptFailureText(const OrderNotificationResult &receipt);

} // namespace korvan

#pragma once

#include "core/data/record.h"
#include "core/enums_and_consts/contact_preference.h"
#include "features/attachments/models/attachment_model.h"
#include "features/customer_orders/models/customer_order_status.h"
#include "features/customers/models/customer_model.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvan {

class PublicAddress;

// A product a customer asked for at the counter, a row of customer_orders, with the customer, store,
// creator and files the repository embeds. Every date is held in local time and written in UTC.
struct CustomerOrderModel
{
    std::optional<QString> id;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    QDateTime orderDate;
    QString companyId;
    std::optional<QString> storeId;
    std::optional<QString> storeDisplayName;
    std::optional<QString> createdById;
    std::optional<QString> createdByName;
    std::optional<QString> customerId;
    std::optional<CustomerModel> customer;
    QString productDescription;
    int quantity = 1;
    QString notes;
    double price = 0;
    double deposit = 0;
    // The cash register's or supplier's article code.
    QString externalCode;
    CustomerOrderStatus status = CustomerOrderStatus::toOrder;
    QStringList tags;
    ContactPreference contactPreference = ContactPreference::whatsappPrimary;
    std::optional<QString> alternativePhoneNumber;
    bool customerNotified = false;
    std::optional<QDateTime> customerNotifiedAt;
    QList<AttachmentModel> attachments;

    [[nodiscard]] static const Columns<CustomerOrderModel> &columns();

    // The page the order label's QR code opens; empty for an order not stored yet.
    [[nodiscard]] QString deepLinkUrl(const PublicAddress &address) const;
    // Where an automatic notice goes on the order's preferred channel; empty when there is nowhere.
    [[nodiscard]] QString effectiveContactDestination() const;

    bool operator==(const CustomerOrderModel &) const = default;
};

// The copy's quantity is never below 1; copyWith(...) of record.h serves every other field.
[[nodiscard]] CustomerOrderModel withQuantity(CustomerOrderModel order, int quantity);
[[nodiscard]] CustomerOrderModel withoutNotifiedAt(CustomerOrderModel order);

// ISO 8601 in UTC with milliseconds and "Z", as every order date is written.
[[nodiscard]] QString utcIsoText(const QDateTime &dateTime);

} // namespace korvan

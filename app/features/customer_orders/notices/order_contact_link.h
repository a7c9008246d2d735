#pragma once

#include "features/customer_orders/models/customer_order_model.h"

#include <QString>
#include <QUrl>

namespace korvan {

// The words a staff member sends by hand when the product is ready: the customer's name (or "Cliente"),
// the product and, when known, the store.
[[nodiscard]] QString manualArrivalMessage(const CustomerOrderModel &order);

// The link that opens the customer's chat, call or e-mail on the order's channel with that message;
// an invalid link when there is no destination, it is no phone number for a chat, or it would not open safely.
[[nodiscard]] QUrl manualContactLink(const CustomerOrderModel &order);

// Shown when the order's channel has no usable destination: a phone given for a chat that is no number it
// reaches, or an address that opens no e-mail, is said to be so, rather than missing.
[[nodiscard]] QString noContactMessage(const CustomerOrderModel &order);

} // namespace korvan

#pragma once

#include "core/widgets/korvan_icons.h"
#include "features/customer_orders/models/customer_order_status.h"

#include <QColor>

namespace korvan {

// How a status looks in chips, pills and menus: its swatch colour and a symbol of its own.
[[nodiscard]] QColor orderStatusColour(CustomerOrderStatus status);
[[nodiscard]] KorvanIcon orderStatusIcon(CustomerOrderStatus status);

} // namespace korvan

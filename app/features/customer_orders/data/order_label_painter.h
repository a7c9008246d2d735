#pragma once

#include "features/customer_orders/data/order_label.h"

class QPainter;

namespace korvan {

// Paints the label over the whole page of the painter's device, which has the stock's page size; lengths
// follow the device's resolution, so a PDF writer and a printer get the same label.
void paintOrderLabel(QPainter &painter, const OrderLabelStock &stock, const OrderLabelContent &label);

} // namespace korvan

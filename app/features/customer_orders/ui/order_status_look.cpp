/*
 * Maps an order status to a colour and an icon through two switches. The raw swatch stays inside
 * this file and leaves it only after passing through the contrast helper.
 */
#include "features/customer_orders/ui/order_status_look.h"

#include "core/theme/colour_contrast.h"

namespace korvan {

namespace {

// The status's palette swatch.
QColor swatchOf(CustomerOrderStatus status)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // a status added later. A value outside the cases falls through to the last return, the same
    // grey as cancelled.
    switch (status) {
    case CustomerOrderStatus::toOrder:
        return QColor(0xFFFF5722);
    case CustomerOrderStatus::ordered:
        return QColor(0xFF2196F3);
    case CustomerOrderStatus::arrived:
        return QColor(0xFF009688);
    case CustomerOrderStatus::delivered:
        return QColor(0xFF4CAF50);
    case CustomerOrderStatus::cancelled:
        return QColor(0xFF9E9E9E);
    }
    return QColor(0xFF9E9E9E);
}

} // namespace

QColor orderStatusColour(CustomerOrderStatus status)
{
    return readableOnAnySurface(swatchOf(status));
}

KorvanIcon orderStatusIcon(CustomerOrderStatus status)
{
    switch (status) {
    case CustomerOrderStatus::toOrder:
        return KorvanIcon::addAlert;
    case CustomerOrderStatus::ordered:
        return KorvanIcon::hourglass;
    case CustomerOrderStatus::arrived:
        return KorvanIcon::inventory;
    case CustomerOrderStatus::delivered:
        return KorvanIcon::check;
    case CustomerOrderStatus::cancelled:
        return KorvanIcon::close;
    }
    return KorvanIcon::info;
}

} // namespace korvan

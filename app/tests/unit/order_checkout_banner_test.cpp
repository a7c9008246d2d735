#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "features/customer_orders/ui/order_checkout_banner.h"

#include "icon_ink.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::inksOf;

// The label and contact buttons are filled with the theme's blue: their icons take the colour of the words
// (teal or WhatsApp green on blue could hardly be seen).
TEST(OrderCheckoutBanner, TheLabelAndContactIconsAreDrawnInTheButtonsTextColour)
{
    OrderCheckoutBanner banner({});
    CustomerOrderModel order;
    order.status = CustomerOrderStatus::arrived;
    order.customerNotified = true;
    order.contactPreference = ContactPreference::whatsappPrimary;
    banner.present(order, {});
    ASSERT_TRUE(banner.contactButton()->text().startsWith(u"Ricontatta"_s));
    const QRgb ink = buttonTextColour(KorvanThemeContext::of(&banner)).rgb();
    for (QPushButton *button : {banner.labelButton(), banner.contactButton()})
        EXPECT_EQ(inksOf(button->icon()), QSet<QRgb>{ink}) << button->objectName().toStdString();
}

} // namespace
} // namespace korvan

/*
 * Lays out an order card without showing a widget and inspects the pieces it is made of. One
 * arrived order with a customer is laid out at a narrow and a wide width, and pieces are found by
 * their exact text.
 */
#include "core/utils/italian_format.h"
#include "features/customer_orders/ui/order_card_layout.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The pointer leads into layout.pieces, so it is valid only while that layout lives unchanged.
// Gives null when no piece has exactly this text.
const OrderCardPiece *pieceReading(const OrderCardLayout &layout, const QString &text)
{
    for (const OrderCardPiece &piece : layout.pieces) {
        if (piece.text == text)
            return &piece;
    }
    return nullptr;
}

// The date, the customer and the notice to give read after an icon of the set, drawn in the piece's place
// before its text; no text carries a pictograph of the font in their place.
TEST(OrderCardLayout, DateCustomerAndNoticeComeAfterTheirIcons)
{
    CustomerOrderModel order;
    order.id = u"o1"_s;
    order.orderDate = QDateTime(QDate(2026, 3, 9), QTime(10, 0));
    order.productDescription = u"Cover iPhone 15"_s;
    order.status = CustomerOrderStatus::arrived;
    CustomerModel customer;
    customer.name = u"Anna Bianchi"_s;
    order.customer = customer;
    // Both widths must give the same texts and icons, wherever the pieces end up.
    for (const int width : {320, 900}) {
        SCOPED_TRACE(width);
        const OrderCardLayout layout = layOutOrderCard(order, width, QApplication::font(), nullptr, QSize(120, 30));
        const struct
        {
            QString text;
            KorvanIcon icon;
        } cases[] = {{formatDate(QDate(2026, 3, 9)), KorvanIcon::calendar},
                     {u"Anna Bianchi"_s, KorvanIcon::person},
                     {u"WA Principale"_s, KorvanIcon::whatsapp},
                     {u"Da avvisare"_s, KorvanIcon::notificationsActive}};
        for (const auto &[text, icon] : cases) {
            SCOPED_TRACE(text.toStdString());
            const OrderCardPiece *piece = pieceReading(layout, text);
            // Ends the test here, since the lines below read through the pointer.
            ASSERT_NE(piece, nullptr);
            ASSERT_EQ(piece->icon, icon);
            const QRect iconAt = piece->iconRect(piece->rect);
            const QRect textAt = piece->textRect(piece->rect);
            EXPECT_TRUE(piece->rect.contains(iconAt));
            // Strictly greater, because right() is the last column the icon covers.
            EXPECT_GT(textAt.left(), iconAt.right());
            // Measured with the piece's own font, so the text fits beside its icon without being
            // cut.
            EXPECT_GE(textAt.width(), QFontMetrics(piece->font).horizontalAdvance(text));
        }
        for (const OrderCardPiece &piece : layout.pieces) {
            for (const QString &pictograph : {u"📅"_s, u"👤"_s, u"🔔"_s})
                EXPECT_FALSE(piece.text.contains(pictograph)) << piece.text.toStdString();
        }
    }
}

} // namespace
} // namespace korvan

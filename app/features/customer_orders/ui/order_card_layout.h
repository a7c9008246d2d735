#pragma once

#include "core/widgets/korvan_icons.h"
#include "core/widgets/painted_buttons.h"
#include "features/customer_orders/models/customer_order_model.h"

#include <QColor>
#include <QFont>
#include <QRect>

#include <optional>
#include <vector>

class QWidget;

namespace korvan {

// What a click on one of a card's buttons asks for.
enum class OrderCardAction { changeStatus, printLabel, markArrived };

// One text of a card where it is drawn: plain, coloured, or on a tinted chip; after its icon when it has one.
struct OrderCardPiece
{
    static constexpr int kIconSize = 14;
    static constexpr int kIconGap = 4;

    QRect rect;
    QString text;
    QFont font;
    QColor colour; // invalid: the palette's text colour
    bool chip = false;
    int flags = Qt::AlignLeft | Qt::AlignVCenter;
    std::optional<KorvanIcon> icon;
    int iconInset = 0; // from the piece's left edge to its icon's

    // Where the icon is drawn and where the text then is, for the piece placed at `rect`.
    [[nodiscard]] QRect iconRect(const QRect &placed) const;
    [[nodiscard]] QRect textRect(const QRect &placed) const;
};

// A card laid out for one width, its origin at the card's top left corner: the texts, the buttons, and
// the height the card takes. Drawing, hit-testing and the row's height all read this one layout, so
// a button is clicked exactly where it is drawn.
struct OrderCardLayout
{
    int height = 0;
    bool arrived = false;
    std::vector<OrderCardPiece> pieces;
    QRect status;  // the status pill, opening the status menu
    QRect print;   // "Stampa etichetta QR", empty for an order not stored yet
    QRect arrival; // "Segna arrivato", empty unless the product is awaited

    // The buttons of the card drawn at `card`.
    [[nodiscard]] std::vector<PaintedButton> buttons(const QRect &card) const;
};

// `view` sizes the label button as its style draws it; `arrivalButton` is the size of "Segna arrivato".
[[nodiscard]] OrderCardLayout layOutOrderCard(const CustomerOrderModel &order, int width, const QFont &font,
                                              const QWidget *view, QSize arrivalButton);

// The card's texts, top to bottom: what the row reads to the accessibility tools and to searches.
[[nodiscard]] QString orderCardText(const CustomerOrderModel &order);

// True while the product is awaited: the card offers "Segna arrivato".
[[nodiscard]] bool offersArrival(const CustomerOrderModel &order);

// The texts the card shows for an order.
[[nodiscard]] QString orderStatusPillText(CustomerOrderStatus status);
[[nodiscard]] QString orderArrivalButtonText();

} // namespace korvan

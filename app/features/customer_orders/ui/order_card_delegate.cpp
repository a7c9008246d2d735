/*
 * Paints, measures and hit-tests the cards of an order list without creating widgets for the rows.
 * layoutOf() works out a card's geometry afresh at each call, and paint(), sizeHint(), cardRect()
 * and buttons() all draw on it, so what is seen and what is clicked agree as long as they get the
 * same width and font. Positions in a layout are relative to the card, which starts half a gap
 * below its row's top. Clicks come in through buttonClicked() and rowClicked() and leave as
 * signals.
 */
#include "features/customer_orders/ui/order_card_delegate.h"

#include "core/widgets/korvan_icons.h"
#include "features/customer_orders/ui/order_status_look.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The room between two cards, half above and half below each.
constexpr int kCardGap = 10;
// Below the last card: room for it to scroll clear of the page's floating button.
constexpr int kListTail = 86;
constexpr QRgb kTeal = 0xFF009688;

// The card's height depends on its width, so measuring needs the width the row will be painted at.
// That is taken from the viewport, with the option's own rectangle as the fallback outside an item
// view.
int rowWidthOf(const QStyleOptionViewItem &option)
{
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

// Replaces the colour's alpha, on a scale of 0 to 255: 35 is about 14 % opaque.
QColor tint(const QColor &colour, int alpha)
{
    QColor tinted = colour;
    tinted.setAlpha(alpha);
    return tinted;
}

void drawPiece(QPainter *painter, const OrderCardPiece &piece, const QRect &card, const QPalette &palette)
{
    // Pieces are placed relative to the card: one at (12, 10) on a card at (0, 105) is drawn at
    // (12, 115).
    const QRect rect = piece.rect.translated(card.topLeft());
    if (piece.chip) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(tint(piece.colour, 35));
        painter->drawRoundedRect(rect, 6, 6);
    }
    // An invalid colour means that the piece has none of its own and takes the palette's text
    // colour.
    const QColor ink = piece.colour.isValid() ? piece.colour : palette.color(QPalette::Text);
    if (piece.icon)
        korvanIcon(*piece.icon, ink, OrderCardPiece::kIconSize).paint(painter, piece.iconRect(rect));
    painter->setFont(piece.font);
    painter->setPen(ink);
    painter->drawText(piece.textRect(rect), piece.flags, piece.text);
}

void drawStatusPill(QPainter *painter, CustomerOrderStatus status, const QRect &rect, const QFont &font, bool pointed)
{
    const QColor colour = orderStatusColour(status);
    painter->setPen(QPen(colour, 1));
    painter->setBrush(pointed ? tint(colour, 30) : QColor(Qt::transparent));
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp
    // under antialiasing.
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // In a pill 30 high the icon sits 7 below the top. It spans 9 to 25 from the left edge and the
    // text starts at 29, leaving 4 between them. The text is inked by the pen set for the outline.
    const QRect inner = rect.adjusted(9, 0, -9, 0);
    const QRect icon(inner.left(), inner.top() + (inner.height() - 16) / 2, 16, 16);
    korvanIcon(orderStatusIcon(status), colour, 16).paint(painter, icon);
    painter->setFont(font);
    painter->drawText(inner.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, orderStatusPillText(status));
}

void drawArrivalButton(QPainter *painter, const QRect &rect, const QStyleOptionViewItem &row, QPushButton *look)
{
    // The button is never shown, so its style has to be applied explicitly before its looks are
    // read.
    look->ensurePolished();
    QStyleOptionButton button;
    // Copies font and palette from the hidden button, but also its rectangle and state, which say
    // nothing about this row; both are therefore overwritten next.
    button.initFrom(look);
    button.rect = rect;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    if (pointerIsOver(rect, row))
        button.state |= QStyle::State_MouseOver;
    button.text = look->text();
    button.iconSize = look->iconSize();
    button.icon = look->icon();
    look->style()->drawControl(QStyle::CE_PushButton, &button, painter, look);
}

} // namespace

OrderCardDelegate::OrderCardDelegate(const RecordTableModel<CustomerOrderModel> *rows, QObject *parent)
    : PaintedButtonsDelegate(parent), m_rows(rows), m_buttonLook(std::make_unique<QPushButton>())
{
    m_buttonLook->setObjectName(u"orderCardArrivedLook"_s);
    m_buttonLook->setText(orderArrivalButtonText());
    m_buttonLook->setIcon(korvanIcon(KorvanIcon::inventory, Qt::white));
    // A changed order may need a card of another height: the view then lays its cards out again.
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &first) { Q_EMIT sizeHintChanged(first); });
}

// The row must exist, as the record is fetched without a check here. The hidden button's size hint
// tells the layout how much room "Segna arrivato" needs.
OrderCardLayout OrderCardDelegate::layoutOf(const QModelIndex &index, int width, const QWidget *view) const
{
    const QFont font = view ? view->font() : QApplication::font();
    return layOutOrderCard(m_rows->record(index.row()), width, font, view, m_buttonLook->sizeHint());
}

// Leaves out the gap and the last row's tail: a row starting at 100 has its card at 105, as high
// as the layout says.
QRect OrderCardDelegate::cardRect(const QRect &rowRect, const QModelIndex &index, const QWidget *view) const
{
    return QRect(rowRect.left(), rowRect.top() + kCardGap / 2, rowRect.width(),
                 layoutOf(index, rowRect.width(), view).height);
}

std::vector<PaintedButton> OrderCardDelegate::buttons(const QRect &rowRect, const QModelIndex &index,
                                                      const QWidget *view) const
{
    // The same half-gap shift as in paint(); if the two differed, clicks would land beside the
    // drawn buttons.
    return layoutOf(index, rowRect.width(), view).buttons(rowRect.translated(0, kCardGap / 2));
}

void OrderCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cast turns a negative row into a huge number, so one comparison refuses both an invalid
    // index and a row past the end.
    if (std::size_t(index.row()) >= std::size_t(m_rows->rowCount()))
        return;
    const CustomerOrderModel &order = m_rows->record(index.row());
    const OrderCardLayout layout = layoutOf(index, option.rect.width(), option.widget);
    const QRect card(option.rect.left(), option.rect.top() + kCardGap / 2, option.rect.width(), layout.height);
    // The drawing helpers change pen, brush and font freely; the restore at the end keeps that
    // from reaching the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The card under the pointer is lit as a button is; the current one, while the list has the keys,
    // wears the focus colour so that the arrows and Enter show where they act.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    const bool pointed = option.state.testFlag(QStyle::State_MouseOver);
    // Focus wins over arrival for the colour, and both get the thicker line. The inset of 1 used
    // for the outline keeps a pen of 2 within the card.
    const QColor border = focused          ? option.palette.color(QPalette::Highlight)
                          : layout.arrived ? QColor(kTeal)
                                           : QColor(128, 128, 128, 70);
    painter->setPen(QPen(border, focused || layout.arrived ? 2 : 1));
    painter->setBrush(pointed ? QColor(128, 128, 128, 18) : QColor(Qt::transparent));
    painter->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 12, 12);
    for (const OrderCardPiece &piece : layout.pieces)
        drawPiece(painter, piece, card, option.palette);
    const QFont font = option.widget ? option.widget->font() : QApplication::font();
    const QRect status = layout.status.translated(card.topLeft());
    drawStatusPill(painter, order.status, status, font, pointerIsOver(status, option));
    // An empty rectangle from the layout means that this card has no such button; the arrival
    // button follows the same rule.
    if (!layout.print.isEmpty()) {
        QStyleOptionToolButton print =
            paintedToolButton(option.widget, korvanIcon(KorvanIcon::qrCodeScanner, QColor(kTeal)), 16, true);
        print.rect = layout.print.translated(card.topLeft());
        drawPaintedToolButton(painter, print, option);
    }
    if (!layout.arrival.isEmpty())
        drawArrivalButton(painter, layout.arrival.translated(card.topLeft()), option, m_buttonLook.get());
    painter->restore();
}

QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // As narrow as can be: the list gives every row the whole width, for which the card is laid out.
    const int tail = index.row() == m_rows->rowCount() - 1 ? kListTail : 0;
    // A layout 120 high asks for 130, and for 216 in the last row, where the tail is added.
    return QSize(1, layoutOf(index, rowWidthOf(option), option.widget).height + kCardGap + tail);
}

void OrderCardDelegate::buttonClicked(const QModelIndex &index, const PaintedButton &button)
{
    // The action travels through the painted button as a plain value and becomes the card's enum
    // again here.
    Q_EMIT actionRequested(index, OrderCardAction(button.action), button.rect);
}

void OrderCardDelegate::rowClicked(const QModelIndex &index, QPoint at)
{
    // The room between two cards belongs to neither.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(parent());
        view && cardRect(view->visualRect(index), index, view).contains(at))
        Q_EMIT openRequested(index);
}

} // namespace korvan

/*
 * Turns an order into a card: textsOf first derives the strings and colours, then layOutOrderCard
 * measures them with CardBuilder and places them from top to bottom, with `bottom` carrying the
 * end of each line to the next. Rectangles are sized first at the origin and moved into place
 * afterwards. An empty string or rectangle means that the card lacks that part, and the later
 * steps skip it. orderCardText reads the same strings, so the spoken and searched text follows the
 * drawn one.
 */
#include "features/customer_orders/ui/order_card_layout.h"

#include "core/enums_and_consts/contact_preference.h"
#include "core/theme/colour_contrast.h"
#include "core/utils/italian_format.h"
#include "core/widgets/korvan_icons.h"

#include <QFontMetrics>
#include <QStyleOptionToolButton>
#include <QWidget>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Taken off both sides of the card's width; a card 400 wide leaves 372 for its content.
constexpr int kPaddingX = 14;
constexpr int kPaddingY = 10;
constexpr int kLineGap = 6;
constexpr int kItemGap = 6;
constexpr int kDetailGap = 10;
constexpr int kPillIcon = 16;
constexpr int kPillPadding = 8;
constexpr int kChipPadding = 6;

// The order's values as the card words them, before anything is measured. An empty string means
// there is nothing to show, and the layout then adds no piece for it.
struct CardTexts
{
    QString date;
    QString store;
    QString notice;
    QColor noticeColour;
    QString product;
    QString price;
    QString customer;
    QString channel;
    QColor channelColour;
    QString code;
    QString deposit;
    QStringList tags;
};

CardTexts textsOf(const CustomerOrderModel &order)
{
    CardTexts texts;
    texts.date = formatDate(order.orderDate.date());
    texts.store = order.storeDisplayName.value_or(QString());
    // An arrived order whose customer has not been told asks for the call; a customer already told
    // gets the green notice whatever the status. Other orders leave the notice empty, and so get
    // no badge.
    if (order.status == CustomerOrderStatus::arrived && !order.customerNotified) {
        texts.notice = u"Da avvisare"_s;
        texts.noticeColour = QColor(0xFFFF8F00);
    } else if (order.customerNotified) {
        texts.notice = u"Avvisato ✓"_s;
        texts.noticeColour = QColor(0xFF2E7D32);
    }
    texts.product = order.productDescription;
    // A single item shows no count; a quantity of 3 appends "  ×3" to the description, so the
    // count wraps along with it.
    if (order.quantity >= 2)
        texts.product += u"  ×"_s + QString::number(order.quantity);
    // A price of 0 leaves the text empty, which later gives the product the whole line.
    if (order.price > 0)
        texts.price = formatEuro(order.price);
    texts.customer = order.customer ? order.customer->name : u"Cliente sconosciuto"_s;
    const ContactPreferenceInfo &channel = contactPreferenceInfo(order.contactPreference);
    texts.channel = channel.shortLabel;
    texts.channelColour = readableOnAnySurface(QColor::fromRgba(channel.colour));
    if (!order.externalCode.isEmpty())
        texts.code = u"Cod. Cassa: "_s + order.externalCode;
    if (order.deposit > 0)
        texts.deposit = u"Acconto: "_s + formatEuro(order.deposit);
    for (const QString &tag : order.tags)
        texts.tags.append(u"#"_s + tag);
    return texts;
}

// Lays a card's pieces out line by line within its inner width.
class CardBuilder
{
public:
    // Keeps the inner width at 1 or more, so a card narrower than its two paddings still gives the
    // measuring code a positive width: 20 - 28 becomes 1.
    CardBuilder(int width, const QFont &font) : m_width(std::max(1, width - 2 * kPaddingX)), m_font(font)
    {
        m_chipFont = font;
        m_chipFont.setPixelSize(11);
        m_boldFont = font;
        m_boldFont.setBold(true);
        // Copied from the bold font, so it must come after setBold; only the pixel size differs.
        m_productFont = m_boldFont;
        m_productFont.setPixelSize(15);
    }

    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] const QFont &font() const { return m_font; }
    [[nodiscard]] const QFont &boldFont() const { return m_boldFont; }
    [[nodiscard]] const QFont &productFont() const { return m_productFont; }

    // A text on one line, after its icon when it has one, cut with an ellipsis where the card is narrower.
    OrderCardPiece text(const QString &text, const QFont &font, const QColor &colour = {},
                        std::optional<KorvanIcon> icon = std::nullopt) const
    {
        const QFontMetrics metrics(font);
        // The icon and its gap take 14 + 4 = 18 from the room for the text, so on an inner width
        // of 372 the text is cut at 354.
        const int iconWidth = icon ? OrderCardPiece::kIconSize + OrderCardPiece::kIconGap : 0;
        const QString shown = metrics.elidedText(text, Qt::ElideRight, m_width - iconWidth);
        // Only the size matters here; the rectangle sits at the origin until flow, alignRight or
        // the caller moves it.
        return OrderCardPiece{.rect = QRect(0, 0, iconWidth + metrics.horizontalAdvance(shown),
                                            std::max(metrics.height(), icon ? OrderCardPiece::kIconSize : 0)),
                              .text = shown,
                              .font = font,
                              .colour = colour,
                              .icon = icon};
    }

    // A small tinted chip in the colour readable on either theme, its icon before the text when it has one.
    OrderCardPiece chip(const QString &text, const QColor &swatch, std::optional<KorvanIcon> icon = std::nullopt) const
    {
        const QFontMetrics metrics(m_chipFont);
        const int iconWidth = icon ? OrderCardPiece::kIconSize + OrderCardPiece::kIconGap : 0;
        // Padding on both sides and the icon's share come off before the text is cut, and the same
        // amounts are added back to the chip's width below, so a cut chip still fits the inner
        // width.
        const QString shown = metrics.elidedText(text, Qt::ElideRight, m_width - 2 * kChipPadding - iconWidth);
        return OrderCardPiece{.rect = QRect(0, 0, metrics.horizontalAdvance(shown) + 2 * kChipPadding + iconWidth,
                                            std::max(metrics.height() + 2, icon ? OrderCardPiece::kIconSize + 2 : 0)),
                              .text = shown,
                              .font = m_chipFont,
                              .colour = readableOnAnySurface(swatch),
                              .chip = true,
                              .flags = Qt::AlignCenter,
                              .icon = icon,
                              .iconInset = kChipPadding};
    }

    // Places the rectangles from the left on lines of the inner width, wrapping where one does not fit;
    // each line as high as its highest, the smaller centred on it. Returns the bottom of the last line.
    int flow(const std::vector<QRect *> &items, int top, int gap) const
    {
        // `x` counts from the inner left edge, without the padding. With an inner width of 300 and
        // a gap of 10, widths 120, 150 and 80 put the first two at 0 and 130; the third would end
        // at 290 + 80 = 370 and opens a new line.
        int x = 0;
        int lineTop = top;
        int lineHeight = 0;
        std::vector<QRect *> line;
        // Vertical places wait until the line is complete, because a later, higher item would
        // change where the earlier ones are centred.
        const auto closeLine = [&] {
            for (QRect *item : line)
                item->moveTop(lineTop + (lineHeight - item->height()) / 2);
            line.clear();
        };
        for (QRect *item : items) {
            // The check for an empty line lets an item wider than the card stand alone on its line
            // instead of leaving a blank line above it.
            if (!line.empty() && x + item->width() > m_width) {
                closeLine();
                lineTop += lineHeight + kLineGap;
                x = 0;
                lineHeight = 0;
            }
            item->moveLeft(kPaddingX + x);
            x += item->width() + gap;
            lineHeight = std::max(lineHeight, item->height());
            line.push_back(item);
        }
        // The loop closes a line only when the next item overflows, so the last one is closed
        // here. With no items the result is `top` itself.
        closeLine();
        return lineTop + lineHeight;
    }

    // The rectangles side by side at the right end of a line starting at `top`; the line's bottom.
    int alignRight(const std::vector<QRect *> &items, int top, int lineHeight, int gap) const
    {
        // Walks from the last item to the first, so the items keep their order on screen. With an
        // inner width of 372, `x` starts at 386; widths 100 and 30 with a gap of 6 land at 250 and
        // 356. Nothing wraps here.
        int x = kPaddingX + m_width;
        for (auto item = items.rbegin(); item != items.rend(); ++item) {
            x -= (*item)->width();
            (*item)->moveTo(x, top + (lineHeight - (*item)->height()) / 2);
            x -= gap;
        }
        return top + lineHeight;
    }

private:
    int m_width;
    QFont m_font;
    QFont m_chipFont;
    QFont m_boldFont;
    QFont m_productFont;
};

// Width of the items on one line with gaps only between them: 100 and 50 with a gap of 6 give 156.
// An empty list gives 0 rather than a negative gap.
int totalWidth(const std::vector<QRect *> &items, int gap)
{
    int width = 0;
    for (const QRect *item : items)
        width += item->width() + gap;
    return items.empty() ? 0 : width - gap;
}

int highest(const std::vector<QRect *> &items)
{
    int height = 0;
    for (const QRect *item : items)
        height = std::max(height, item->height());
    return height;
}

// Room for the pill's icon, its text and the padding on both sides: a text 60 wide gives 16 + 4 +
// 60 + 16 + 2 = 98. The height follows the larger of icon and font.
QSize pillSize(const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    return QSize(kPillIcon + 4 + metrics.horizontalAdvance(text) + 2 * kPillPadding + 2,
                 std::max(kPillIcon, metrics.height()) + 6);
}

} // namespace

// Centres the icon vertically in the placed piece, so a piece 20 high at top 100 has its icon at
// 103. A piece without an icon gives an empty rectangle.
QRect OrderCardPiece::iconRect(const QRect &placed) const
{
    return icon ? QRect(placed.left() + iconInset, placed.top() + (placed.height() - kIconSize) / 2, kIconSize,
                        kIconSize)
                : QRect();
}

QRect OrderCardPiece::textRect(const QRect &placed) const
{
    if (!icon)
        return placed;
    QRect area = placed;
    // QRect::right() is the last column inside the rectangle, hence the + 1. For a chip 100 wide
    // at 0 with an inset of 6, the icon covers 6 to 19 and the text 24 to 93: 70 wide, just what
    // chip() measured for it.
    area.setLeft(iconRect(placed).right() + 1 + kIconGap);
    area.setRight(placed.right() - iconInset);
    return area;
}

// Moves the card's own coordinates to where the card is drawn. Buttons the order does not offer
// have empty rectangles and are left out, so they can be neither drawn nor hit through this list.
std::vector<PaintedButton> OrderCardLayout::buttons(const QRect &card) const
{
    std::vector<PaintedButton> found;
    const auto add = [&](OrderCardAction action, const QRect &rect, const QString &tip, const QString &name) {
        if (!rect.isEmpty())
            found.push_back(PaintedButton{
                .action = int(action), .rect = rect.translated(card.topLeft()), .toolTip = tip, .name = name});
    };
    add(OrderCardAction::changeStatus, status, u"Cambia stato rapidamente"_s, u"orderStatusPill"_s);
    add(OrderCardAction::printLabel, print, u"Stampa etichetta QR"_s, u"orderCardPrint"_s);
    add(OrderCardAction::markArrived, arrival, {}, u"orderCardArrived"_s);
    return found;
}

OrderCardLayout layOutOrderCard(const CustomerOrderModel &order, int width, const QFont &font, const QWidget *view,
                                QSize arrivalButton)
{
    const CardTexts texts = textsOf(order);
    const CardBuilder card(width, font);
    OrderCardLayout layout;
    layout.arrived = order.status == CustomerOrderStatus::arrived;
    auto &pieces = layout.pieces;
    // Nine pieces at most besides the tags, so the vector does not have to grow while the card is
    // built.
    pieces.reserve(12 + std::size_t(texts.tags.size()));

    // Date and store at the left; the notice badge, the status pill and the label button at the right,
    // beside them where the card is wide enough, on a line of their own where it is not.
    std::vector<QRect *> left;
    std::vector<QRect *> right;
    pieces.push_back(card.text(texts.date, card.font(), {}, KorvanIcon::calendar));
    if (!texts.store.isEmpty())
        pieces.push_back(card.chip(texts.store, QColor(0xFF3F51B5)));
    if (!texts.notice.isEmpty())
        pieces.push_back(
            card.chip(texts.notice, texts.noticeColour,
                      order.customerNotified ? std::nullopt : std::optional(KorvanIcon::notificationsActive)));
    // The notice, when there is one, is the last piece pushed so far and belongs to the right-hand
    // group: date, store and notice give 2 left pieces, and the third goes right.
    const std::size_t leftPieces = pieces.size() - (texts.notice.isEmpty() ? 0 : 1);
    // The pointers are taken only after the pushes for this line, since a growing vector would
    // move the rectangles they point to.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        (i < leftPieces ? left : right).push_back(&pieces[i].rect);
    layout.status = QRect(QPoint(), pillSize(orderStatusPillText(order.status), card.font()));
    right.push_back(&layout.status);
    if (order.id) {
        // alignRight sets the position later, so only the size of this rectangle counts.
        layout.print = paintedToolButton(view, QIcon(), 16, true).rect;
        right.push_back(&layout.print);
    }
    const int leftWidth = totalWidth(left, kItemGap);
    const int rightWidth = totalWidth(right, kItemGap);
    int bottom = 0;
    // Both groups and one gap between them must fit: 160 and 200 need 366, which fits a card 400
    // wide (372 inside) but not one of 380 (352 inside).
    if (leftWidth + kItemGap + rightWidth <= card.width()) {
        // Both groups are centred on the higher of the two, so date, chips and buttons share one
        // middle line.
        const int lineHeight = std::max(highest(left), highest(right));
        for (QRect *item : left)
            item->moveTop(kPaddingY + (lineHeight - item->height()) / 2);
        int x = kPaddingX;
        for (QRect *item : left) {
            item->moveLeft(x);
            x += item->width() + kItemGap;
        }
        bottom = card.alignRight(right, kPaddingY, lineHeight, kItemGap);
    } else {
        bottom = card.flow(left, kPaddingY, kItemGap);
        bottom = card.alignRight(right, bottom + kLineGap, highest(right), kItemGap);
    }

    // The product, wrapped on as many lines as it needs, with its price at the right.
    {
        OrderCardPiece price = texts.price.isEmpty() ? OrderCardPiece{} : card.text(texts.price, card.boldFont());
        // The price is measured first because its width decides where the product text wraps.
        const int room = std::max(1, card.width() - (texts.price.isEmpty() ? 0 : price.rect.width() + kItemGap));
        const QFontMetrics metrics(card.productFont());
        // The very tall rectangle leaves the height open, so the result tells how high the wrapped
        // text becomes at this width.
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, texts.product);
        const int top = bottom + kLineGap;
        const int lineHeight = std::max(wrapped.height(), texts.price.isEmpty() ? 0 : price.rect.height());
        // At least one line of the product font is kept, even for an empty description.
        pieces.push_back(
            OrderCardPiece{.rect = QRect(kPaddingX, top, room, std::max(wrapped.height(), metrics.height())),
                           .text = texts.product,
                           .font = card.productFont(),
                           .flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap});
        if (!texts.price.isEmpty()) {
            // Right-aligned, and centred on the whole wrapped block rather than on its first line.
            price.rect.moveTo(kPaddingX + card.width() - price.rect.width(),
                              top + (lineHeight - price.rect.height()) / 2);
            pieces.push_back(price);
        }
        bottom = top + std::max(lineHeight, metrics.height());
    }

    // Customer, channel, cash code and deposit, then the tags: each flowing onto more lines when narrow.
    const auto flowPieces = [&](std::vector<OrderCardPiece> added, int gap) {
        const std::size_t first = pieces.size();
        for (OrderCardPiece &piece : added)
            pieces.push_back(std::move(piece));
        std::vector<QRect *> rects;
        for (std::size_t i = first; i < pieces.size(); ++i)
            rects.push_back(&pieces[i].rect);
        bottom = card.flow(rects, bottom + kLineGap, gap);
    };
    std::vector<OrderCardPiece> details{
        card.text(texts.customer, card.font(), {}, KorvanIcon::person),
        card.text(texts.channel, card.font(), texts.channelColour, contactPreferenceGlyph(order.contactPreference))};
    if (!texts.code.isEmpty())
        details.push_back(card.chip(texts.code, QColor(0xFF607D8B)));
    if (!texts.deposit.isEmpty())
        details.push_back(card.text(texts.deposit, card.font()));
    flowPieces(std::move(details), kDetailGap);
    if (!texts.tags.isEmpty()) {
        std::vector<OrderCardPiece> tags;
        for (const QString &tag : texts.tags)
            tags.push_back(card.chip(tag, QColor(0xFF795548)));
        flowPieces(std::move(tags), kItemGap);
    }

    if (offersArrival(order)) {
        // The caller supplies the size, and without this step the rectangle stays empty, which
        // keeps the button out of buttons().
        layout.arrival = QRect(QPoint(), arrivalButton);
        bottom = card.alignRight({&layout.arrival}, bottom + kLineGap, layout.arrival.height(), 0);
    }
    layout.height = bottom + kPaddingY;
    return layout;
}

QString orderCardText(const CustomerOrderModel &order)
{
    const CardTexts texts = textsOf(order);
    QStringList lines{texts.date,    texts.store,  texts.notice,   customerOrderStatusLabel(order.status),
                      texts.product, texts.price,  texts.customer, texts.channel,
                      texts.code,    texts.deposit};
    lines.append(texts.tags);
    if (offersArrival(order))
        lines.append(orderArrivalButtonText());
    // Drops the texts this order lacks, so the joined result has no blank lines.
    lines.removeAll(QString());
    return lines.join(u'\n');
}

// Both the layout and the card's text ask here, so the button and its spoken wording appear
// together.
bool offersArrival(const CustomerOrderModel &order)
{
    return order.status == CustomerOrderStatus::toOrder || order.status == CustomerOrderStatus::ordered;
}

// The layout measures the pill with this text, so the drawn text must be the same for the pill to
// fit it.
QString orderStatusPillText(CustomerOrderStatus status)
{
    return customerOrderStatusLabel(status) + u" ▾"_s;
}

QString orderArrivalButtonText()
{
    return u"Segna arrivato"_s;
}

} // namespace korvan

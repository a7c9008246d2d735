/*
 * Paints the operations of a list view as cards, without child widgets, and reports clicks on them
 * through the signals tapped and longPressed. At the centre is layoutOf, which works out the
 * pieces of one card and their boxes for a given width; size hints, painting, hit tests in the
 * column and texts all use it, so what is measured is also what is drawn. It keeps no result
 * between calls. The records come from the row model, the font, theme and available width from the
 * view, so both must stay alive while the delegate is used. A grid card has a fixed height, a
 * column card grows with its lines.
 */
#include "features/operations/ui/operation_card_delegate.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/max_extent_grid.h"
#include "features/operations/ui/operation_list_icons.h"
#include "features/operations/ui/operation_type_icon.h"

#include <QCheckBox>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kStatusBarWidth = 6;
// Inside a card, from its box: left (after the status bar), top, right and bottom, and between two pieces.
constexpr int kInsetLeft = kStatusBarWidth + 12;
// Used at the bottom of the card too: layoutOf leaves the same room under the last row.
constexpr int kInsetTop = 10;
constexpr int kInsetRight = 12;
constexpr int kSpacing = 6;
constexpr int kSelectedBorder = 2;
// Around the cards of a column, and between two.
constexpr int kColumnMargin = 12;
constexpr int kIcon = 14;
constexpr int kAgentIcon = 16;
// A tag: its border, padding and corner; the badge of the state: its padding and corner.
constexpr int kTagBorder = 1;
constexpr int kTagPadX = 6;
constexpr int kTagPadY = 1;
constexpr int kTagRadius = 6;
constexpr int kBadgePadX = 8;
constexpr int kBadgePadY = 2;
constexpr int kBadgeRadius = 8;
constexpr int kIconGap = 2;
const QColor kBlueGrey(0x607D8B);

// This helper and the two below take the font by value, so the caller's font stays as it was. The
// size is set in pixels and does not follow the size of the view's font.
QFont smallBold(QFont font)
{
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

QFont bold(QFont font)
{
    font.setBold(true);
    return font;
}

QFont italic(QFont font)
{
    font.setItalic(true);
    return font;
}

// The room a text takes, rounded up: a room rounded down would cut it.
int widthOf(const QString &text, const QFont &font)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// A glyph chosen for the particular line comes before the picture of its type. A line of no type
// gets a null pixmap, for which iconTag leaves out both the icon and its gap.
QPixmap detailIcon(const OperationDetailModel &detail, const QColor &colour)
{
    if (!detail.type)
        return {};
    if (const std::optional<KorvanIcon> glyph = operationLineGlyph(detail))
        return korvanIconPixmap(*glyph, kIcon, colour);
    return operationTypePixmap(*detail.type, kIcon, colour);
}

} // namespace

// One drawn piece of a card: a line of text, a bordered tag, the state's badge, an icon or the checkbox.
struct OperationCardPiece
{
    enum class Kind { text, tag, badge, icon, check };
    Kind kind = Kind::text;
    QString name; // what `texts` knows it by
    QString text;
    QRect rect; // from the card's top left
    QFont font;
    QColor ink; // the text's, a tag's; a badge's fill
    QPixmap image;
    bool elide = false; // a line cut with "…" to its room; other texts are drawn whole
};

// The pieces stand in the order they are painted. The height is that of the whole card, with the
// theme's margin and the insets.
struct OperationCardLayout
{
    std::vector<OperationCardPiece> pieces;
    int height = 0;
};

namespace {

// The pieces of the lines' row, wrapping as a flow of tags does: each piece in its own size (cut to the
// width when wider), a row as high as its highest piece, kSpacing between two pieces and two rows.
class DetailFlow
{
public:
    DetailFlow(int left, int top, int width) : m_left(left), m_top(top), m_width(width) {}

    // Adds the pieces of one item, placed from the item's top left.
    void add(std::vector<OperationCardPiece> item, QSize size)
    {
        size.setWidth(std::min(size.width(), m_width));
        // The gap counts only between two items. With a width of 100, items of 40 and 50 share a
        // row, as 40 + 6 + 50 = 96; a third of 30 would need 132 and starts the next row.
        if (!m_line.empty() && m_lineWidth + kSpacing + size.width() > m_width)
            breakLine();
        const int x = m_left + m_lineWidth + (m_line.empty() ? 0 : kSpacing);
        for (OperationCardPiece &piece : item) {
            piece.rect.translate(x, 0);
            // QRect::right() is the last column inside the rectangle, hence the -1: a flow from 18
            // with a width of 100 ends at column 117.
            piece.rect.setRight(std::min(piece.rect.right(), m_left + m_width - 1));
            m_line.push_back(std::move(piece));
        }
        m_lineWidth = x + size.width() - m_left;
        m_lineHeight = std::max(m_lineHeight, size.height());
    }

    // The pieces placed and the height they take.
    std::pair<std::vector<OperationCardPiece>, int> finish()
    {
        // The last row is still open and must be closed before the height is read. Each closed row
        // adds a gap below it, and the final one is taken off again: two rows 16 high bring m_y to
        // 44 and answer 38. With nothing added the height is 0. The pieces are moved out, so this
        // ends the use of the flow.
        breakLine();
        return {std::move(m_placed), m_y == 0 ? 0 : m_y - kSpacing};
    }

private:
    // Moves the open row to its final height on the card and starts an empty one below it. A row
    // with no pieces is passed over, so it leaves no gap.
    void breakLine()
    {
        if (m_line.empty())
            return;
        for (OperationCardPiece &piece : m_line) {
            piece.rect.translate(0, m_top + m_y);
            m_placed.push_back(std::move(piece));
        }
        m_line.clear();
        m_y += m_lineHeight + kSpacing;
        m_lineWidth = 0;
        m_lineHeight = 0;
    }

    int m_left, m_top, m_width;
    int m_y = 0;
    int m_lineWidth = 0;
    int m_lineHeight = 0;
    std::vector<OperationCardPiece> m_line;
    std::vector<OperationCardPiece> m_placed;
};

// A label with a box of its own keeps the width of an "x" beside its text, half of it before the text.
int tagIndent(const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(u'x');
}

// The size holds the text, the border and padding on both sides and the indent. A text 40 wide
// with an "x" of 6 takes 40 + 2 × (1 + 6) + 6 = 60; a font 14 high gives 14 + 2 × (1 + 1) = 18.
QSize tagSize(const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    return {widthOf(text, font) + 2 * (kTagBorder + kTagPadX) + tagIndent(font),
            metrics.height() + 2 * (kTagBorder + kTagPadY)};
}

// A tag with its icon before it, as one item from (0, 0) `height` high; answers its size.
QSize iconTag(std::vector<OperationCardPiece> &pieces, const QString &name, const QString &text, const QColor &ink,
              const QPixmap &icon, const QFont &font, int height)
{
    const QSize tag = tagSize(text, font);
    const int iconWidth = icon.isNull() ? 0 : kIcon + kIconGap;
    // The height passed in is a minimum: 0 leaves it to the tag and the icon. The icon is centred
    // in the result, so in a tag 18 high it starts at 2.
    height = std::max({height, tag.height(), icon.isNull() ? 0 : kIcon});
    if (!icon.isNull())
        pieces.push_back({.kind = OperationCardPiece::Kind::icon,
                          .rect = QRect(0, (height - kIcon) / 2, kIcon, kIcon),
                          .image = icon});
    pieces.push_back({.kind = OperationCardPiece::Kind::tag,
                      .name = name,
                      .text = text,
                      .rect = QRect(iconWidth, 0, tag.width(), height),
                      .font = font,
                      .ink = ink});
    return {iconWidth + tag.width(), height};
}

} // namespace

// The colour is used as it stands for the bar at the left edge, while the badge passes it through
// readableOn first.
QColor operationStatusColour(OperationStatus status)
{
    switch (status) {
    case OperationStatus::success:
        return QColor(0x4CAF50);
    case OperationStatus::waitingForAction:
    case OperationStatus::draft:
        return QColor(0xFF9800);
    case OperationStatus::waitingForSupport:
        return QColor(0x2196F3);
    case OperationStatus::failure:
        return QColor(0x424242);
    }
    return QColor(0x424242);
}

// layoutOf measures this text as well as showing it, so a change of wording can move the wrapping
// of the tags and with it the height of a column's card.
QString operationDetailTagText(const OperationDetailModel &detail)
{
    const QString label = detail.type ? operationTypeShortLabel(*detail.type) : QString();
    const QString subType = detail.subType.value_or(QString());
    QString text = !subType.isEmpty() ? label + u" ("_s + subType + u")"_s : (detail.type ? label : u"Dettaglio"_s);
    if (detail.quantity > 1)
        text += u" ×"_s + QString::number(detail.quantity);
    return text;
}

OperationCardDelegate::OperationCardDelegate(const RecordTableModel<OperationListRow> *rows, Shape shape,
                                             QListView *view)
    : QStyledItemDelegate(view), m_rows(rows), m_shape(shape), m_view(view), m_checkLook(std::make_unique<QCheckBox>())
{
    // This checkbox is a model for size and style only: layoutOf takes its size hint and paint
    // draws through its style. The object name lets style sheet rules for that id apply to the
    // drawn box.
    m_checkLook->setObjectName(u"operationCardCheck"_s);
    // In a scroll area the mouse events go to the viewport, so a filter on the view itself would
    // not see them.
    view->viewport()->installEventFilter(this);
    if (shape == Shape::grid) {
        // Each row takes its card and the gap before it, above and to its left: the view wraps rows of them.
        view->setFlow(QListView::LeftToRight);
        view->setWrapping(true);
        // Nothing more is needed for the grid: a change of data leaves the fixed card height, and
        // so the size hint, as it was.
        return;
    }
    // A changed operation may need a card of another height in the column: the view lays it out again.
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &first) { Q_EMIT sizeHintChanged(first); });
}

// Defined here, where QCheckBox is a complete type, as the unique_ptr needs in order to delete it.
OperationCardDelegate::~OperationCardDelegate() = default;

// Answers the outer width of a card. In the column it is the viewport less a margin on each side,
// so 400 gives 376, and a very narrow view gives 0 rather than a negative width.
int OperationCardDelegate::cardWidth(const QModelIndex &index) const
{
    if (m_shape == Shape::column)
        return std::max(0, m_view->viewport()->width() - 2 * kColumnMargin);
    // The view lays a wrapping row out in its widest drawing area less a scroll bar, whether one shows or not.
    QStyle *style = m_view->style();
    // This sum has to agree with the one the view makes for its own wrapping. Were it too large,
    // the cards of a row would not fit and the last one would wrap onto the next row.
    int width = m_view->maximumViewportSize().width();
    if (m_view->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded) {
        int frame = 0;
        if (style->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, m_view)) {
            QStyleOption option;
            option.initFrom(m_view);
            frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option) * 2;
        }
        width -= style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view->verticalScrollBar()) + frame;
    }
    // One gap is kept free at each side: the left one is part of the first item's own size, the
    // right one stays empty.
    const int room = width - 2 * kGridGap;
    const int columns = MaxExtentGrid::columnsFor(room, kMaxGridWidth, kGridGap);
    // The columns share the room as the grid of cards does: each edge rounded, so widths differ by a pixel.
    const double share = double(room - (columns - 1) * kGridGap) / columns;
    // Both edges are rounded and then subtracted, so the rounding does not add up along the row.
    // With a gap of 10, a room of 1000 and three columns, the share is 326.67 and the widths are
    // 327, 326 and 327, which fill the room exactly with the two gaps.
    const double left = (index.row() % columns) * (share + kGridGap);
    return std::max(1, int(std::lround(left + share) - std::lround(left)));
}

// Builds the card from top to bottom: `y` moves down row by row, while `left` and `right` bound
// the content. The width is the outer one, with the theme's margin inside it. The index must be a
// row the model still has, which sizeHint and paint check before they call.
OperationCardLayout OperationCardDelegate::layoutOf(const QModelIndex &index, int width) const
{
    const OperationListRow &row = m_rows->record(index.row());
    const OperationModel &operation = row.operation;
    const KorvanThemeContext theme = KorvanThemeContext::of(m_view);
    const QFont base = m_view->font();
    const QFontMetrics metrics(base);
    const QFont tagFont = smallBold(base);
    // A selected card moves its content in by the border on every side, so in the column it is at
    // least 4 pixels taller than the same card unselected. Selecting a row thus changes its size
    // hint.
    const int inset = theme.theme().card.margin + (row.selected ? kSelectedBorder : 0);
    const int left = inset + kInsetLeft;
    const int right = width - inset - kInsetRight; // one past the last column of the content
    OperationCardLayout layout;
    std::vector<OperationCardPiece> &pieces = layout.pieces;
    int y = inset + kInsetTop;

    int x = left;
    const QSize check = row.selectionMode ? m_checkLook->sizeHint() : QSize();
    // Outside selection mode the default QSize has a height of -1, so the text's height decides.
    const int topHeight = std::max(metrics.height(), check.height());
    if (row.selectionMode) {
        pieces.push_back({.kind = OperationCardPiece::Kind::check,
                          .name = u"operationCardCheck"_s,
                          .rect = QRect(QPoint(x, y + (topHeight - check.height()) / 2), check)});
        x += check.width() + kSpacing;
    }
    const QString day = operation.createdAt ? operation.createdAt->toLocalTime().toString(u"dd/MM/yyyy"_s) : QString();
    const int dayWidth = day.isEmpty() ? 0 : widthOf(day, base);
    // The date takes its full width at the right end and the reference is cut to what is left.
    // Without a date the reference runs to the edge of the content.
    const int referenceRight = day.isEmpty() ? right : right - dayWidth - kSpacing;
    pieces.push_back({.name = u"operationCardReference"_s,
                      .text = operation.reference.isEmpty() ? u"Senza Riferimento"_s : operation.reference,
                      .rect = QRect(x, y, std::max(0, referenceRight - x), topHeight),
                      .font = base,
                      .elide = true});
    if (!day.isEmpty())
        pieces.push_back({.name = u"operationCardDate"_s,
                          .text = day,
                          .rect = QRect(right - dayWidth, y, dayWidth, topHeight),
                          .font = base});
    y += topHeight + kSpacing;

    const QColor kindColour = operation.isBusiness ? QColor(0x3F51B5) : QColor(0x009688);
    // The kind tag is built first, at the origin, because its width decides how much room the
    // customer's name has. It is then moved to the right end of the row.
    std::vector<OperationCardPiece> kind;
    // The tag stands as high as the customer's bold name beside it.
    const QSize kindSize =
        iconTag(kind, u"operationCardKind"_s, operation.isBusiness ? u"Business"_s : u"Privato"_s,
                readableOn(kindColour, theme.surface()),
                korvanIconPixmap(operation.isBusiness ? KorvanIcon::business : KorvanIcon::person, kIcon, kindColour),
                tagFont, QFontMetrics(bold(base)).height());
    for (OperationCardPiece &piece : kind) {
        piece.rect.translate(right - kindSize.width(), y);
        pieces.push_back(std::move(piece));
    }
    pieces.push_back(
        {.name = u"operationCardCustomer"_s,
         .text = operation.customer ? operation.customer->name : u"Cliente sconosciuto"_s,
         .rect = QRect(left, y, std::max(0, right - kindSize.width() - kSpacing - left), kindSize.height()),
         .font = bold(base),
         .elide = true});
    y += kindSize.height() + kSpacing;

    // On a card narrower than its insets `right` falls below `left`; the flow is still given a
    // width of 1.
    DetailFlow flow(left, y, std::max(1, right - left));
    if (operation.details.isEmpty()) {
        const QFont font = italic(base);
        const QSize size(widthOf(u"Nessun dettaglio"_s, font), QFontMetrics(font).height());
        flow.add({{.name = u"operationCardNoDetails"_s,
                   .text = u"Nessun dettaglio"_s,
                   .rect = QRect(QPoint(0, 0), size),
                   .font = font,
                   .ink = QColor(u"grey"_s)}},
                 size);
    }
    for (const OperationDetailModel &detail : operation.details) {
        const QColor colour = detail.type ? operationTypeColour(*detail.type) : kBlueGrey;
        std::vector<OperationCardPiece> item;
        const QSize size = iconTag(item, u"operationCardDetail"_s, operationDetailTagText(detail),
                                   readableOn(colour, theme.surface()), detailIcon(detail, colour), tagFont, 0);
        flow.add(std::move(item), size);
        // The provider and the model go in as items of their own, so each may wrap to the next row
        // apart from the line's tag.
        if (detail.provider && !detail.provider->name.isEmpty()) {
            std::vector<OperationCardPiece> provider;
            const QSize tag = iconTag(provider, u"operationCardProvider"_s, detail.provider->name,
                                      readableOn(detail.provider->displayColor(), theme.surface()), {}, tagFont, 0);
            flow.add(std::move(provider), tag);
        }
        if (detail.model && !detail.model->name.isEmpty()) {
            const QString text = u"• "_s + detail.model->name;
            const QSize modelSize(widthOf(text, base), metrics.height());
            flow.add(
                {{.name = u"operationCardModel"_s, .text = text, .rect = QRect(QPoint(0, 0), modelSize), .font = base}},
                modelSize);
        }
    }
    // The flow was given `left` and `y`, so its pieces are already placed from the card's top left
    // and are appended unchanged.
    auto [details, detailsHeight] = flow.finish();
    std::move(details.begin(), details.end(), std::back_inserter(pieces));

    const QString status = operationStatusLabel(operation.status);
    const QSize badge(widthOf(status, tagFont) + 2 * kBadgePadX + tagIndent(tagFont),
                      QFontMetrics(tagFont).height() + 2 * kBadgePadY);
    const int bottomHeight = std::max({kAgentIcon, metrics.height(), badge.height()});
    // In the column the height is the sum of the rows. With a margin of 4, a first row of 16 and
    // the other three 18 high, the lines start at 14 + 22 + 24 = 60, and the card takes 60 + 18 +
    // 6 + 18 + 10 + 4 = 116. The last row then starts at 116 - 4 - 10 - 18 = 84, one gap below the
    // lines.
    layout.height =
        m_shape == Shape::grid ? kGridHeight : y + detailsHeight + kSpacing + bottomHeight + kInsetTop + inset;
    // In the grid the lines take what the card's fixed height leaves, and the last row sits at its bottom.
    const int bottom = layout.height - inset - kInsetTop - bottomHeight;
    pieces.push_back(
        {.kind = OperationCardPiece::Kind::icon,
         .rect = QRect(left, bottom + (bottomHeight - kAgentIcon) / 2, kAgentIcon, kAgentIcon),
         .image = operationListPixmap(OperationListIcon::supportAgent, kAgentIcon, theme.secondaryText())});
    // The staff member gets what lies between the icon and the badge, a gap on each side, and is
    // cut with "…" when longer. The badge keeps its full width.
    const int staffLeft = left + kAgentIcon + kSpacing;
    pieces.push_back(
        {.name = u"operationCardStaff"_s,
         .text = operation.staffDisplayName.value_or(u"Assegnato"_s),
         .rect = QRect(staffLeft, bottom, std::max(0, right - badge.width() - kSpacing - staffLeft), bottomHeight),
         .font = base,
         .elide = true});
    // The fill is darkened as far as the white letters need to be read.
    pieces.push_back({.kind = OperationCardPiece::Kind::badge,
                      .name = u"operationCardStatus"_s,
                      .text = status,
                      .rect = QRect(right - badge.width(), bottom, badge.width(), bottomHeight),
                      .font = tagFont,
                      .ink = readableOn(operationStatusColour(operation.status), Qt::white)});
    return layout;
}

// Turns the rectangle the view gives a row into that of the card within it. In the column the tail
// under the last card is not part of the result, since the height comes from the layout.
QRect OperationCardDelegate::cardRect(const QRect &rowRect, const QModelIndex &index) const
{
    if (m_shape == Shape::grid)
        return QRect(rowRect.topLeft() + QPoint(kGridGap, kGridGap), QSize(cardWidth(index), kGridHeight));
    const int width = std::max(0, rowRect.width() - 2 * kColumnMargin);
    return QRect(rowRect.left() + kColumnMargin, rowRect.top() + kColumnMargin, width, layoutOf(index, width).height);
}

QSize OperationCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Reading a record for a row the model does not have must be avoided, so such an index gets an
    // invalid size.
    if (!index.isValid() || index.row() >= m_rows->rowCount())
        return {};
    if (m_shape == Shape::grid)
        return {kGridGap + cardWidth(index), kGridGap + kGridHeight};
    // Only the last row carries the tail, so the extra room scrolls with the list. A last card 116
    // high with a tail of 60 takes 12 + 116 + 60 = 188.
    const int tail = index.row() == m_rows->rowCount() - 1 ? m_tail : 0;
    // As narrow as can be: the column gives every row its whole width, for which the card is laid out.
    return {1, kColumnMargin + layoutOf(index, cardWidth(index)).height + tail};
}

// The tail enters the size of the last row alone, so only that row is announced. An unchanged
// value returns early and spares the view a new layout. In an empty list the value is just kept
// for later size hints.
void OperationCardDelegate::setTail(int tail)
{
    if (tail == m_tail)
        return;
    m_tail = tail;
    if (m_rows->rowCount() > 0)
        Q_EMIT sizeHintChanged(m_rows->index(m_rows->rowCount() - 1, 0));
}

// Lays the card out and collects the texts of the pieces with that name, in paint order: two lines
// give two "operationCardDetail" entries. The texts are whole, even where paint cuts them with
// "…".
QStringList OperationCardDelegate::texts(const QModelIndex &index, const QString &piece) const
{
    QStringList found;
    for (const OperationCardPiece &shown : layoutOf(index, cardWidth(index)).pieces)
        if (shown.name == piece)
            found.append(shown.text);
    return found;
}

void OperationCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows->rowCount())
        return;
    const OperationListRow &row = m_rows->record(index.row());
    const KorvanThemeContext theme = KorvanThemeContext::of(m_view);
    const QRect card = cardRect(option.rect, index);
    const OperationCardLayout layout = layoutOf(index, card.width());
    // The view uses the same painter for the following rows, so the shift of origin, the pens and
    // the fonts set below must be undone at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(card.topLeft());
    const int margin = theme.theme().card.margin;
    const int radius = theme.theme().card.radius;
    const QRectF box = QRectF(0, 0, card.width(), layout.height).adjusted(margin, margin, -margin, -margin);
    if (row.selected) {
        QColor tint = theme.primary();
        tint.setAlphaF(0.15f);
        painter->setPen(QPen(theme.primary(), kSelectedBorder));
        painter->setBrush(tint);
        // A pen is centred on its path, so the 2 pixel border is drawn 1 pixel inside the box to
        // stay within it. The radius shrinks by the same amount.
        painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.theme().card.color);
        painter->drawRoundedRect(box, radius, radius);
    }
    // Comes after the fill, which would otherwise cover it. It runs the whole height of the card
    // from its left edge, not just that of the box inside the margin.
    painter->fillRect(QRect(0, 0, kStatusBarWidth, layout.height), operationStatusColour(row.operation.status));
    // For the pieces that bring no colour of their own, such as the reference and the date.
    const QColor ink = option.palette.color(QPalette::WindowText);
    for (const OperationCardPiece &piece : layout.pieces) {
        switch (piece.kind) {
        case OperationCardPiece::Kind::icon:
            painter->drawPixmap(piece.rect.topLeft(), piece.image);
            continue;
        case OperationCardPiece::Kind::check: {
            // Qt polishes a widget when it is first shown, so for this one it is asked for here;
            // its style and font are settled before the option copies from it.
            m_checkLook->ensurePolished();
            QStyleOptionButton check;
            check.initFrom(m_checkLook.get());
            check.rect = piece.rect;
            // initFrom copied the state of the model checkbox, so it is replaced here by that of
            // the row.
            check.state = QStyle::State_Enabled | (row.selected ? QStyle::State_On : QStyle::State_Off);
            m_checkLook->style()->drawControl(QStyle::CE_CheckBox, &check, painter, m_checkLook.get());
            continue;
        }
        case OperationCardPiece::Kind::tag:
            painter->setPen(QPen(piece.ink, kTagBorder));
            painter->setBrush(Qt::NoBrush);
            // Half a pixel in on each side, the 1 pixel pen covers whole pixels, and antialiasing
            // does not blur the border.
            painter->drawRoundedRect(QRectF(piece.rect).adjusted(0.5, 0.5, -0.5, -0.5), kTagRadius, kTagRadius);
            painter->setFont(piece.font);
            // The text starts after the border, the padding and half of the indent that tagSize
            // allowed for: with an "x" of 6 that is 1 + 6 + 3 = 10 pixels.
            painter->drawText(piece.rect.adjusted(kTagBorder + kTagPadX + tagIndent(piece.font) / 2, 0, 0, 0),
                              Qt::AlignLeft | Qt::AlignVCenter, piece.text);
            continue;
        case OperationCardPiece::Kind::badge:
            painter->setPen(Qt::NoPen);
            painter->setBrush(piece.ink);
            painter->drawRoundedRect(QRectF(piece.rect), kBadgeRadius, kBadgeRadius);
            painter->setPen(Qt::white);
            painter->setFont(piece.font);
            painter->drawText(piece.rect.adjusted(kBadgePadX + tagIndent(piece.font) / 2, 0, 0, 0),
                              Qt::AlignLeft | Qt::AlignVCenter, piece.text);
            continue;
        case OperationCardPiece::Kind::text:
            painter->setPen(piece.ink.isValid() ? piece.ink : ink);
            painter->setFont(piece.font);
            painter->drawText(piece.rect, Qt::AlignLeft | Qt::AlignVCenter,
                              piece.elide
                                  ? QFontMetrics(piece.font).elidedText(piece.text, Qt::ElideRight, piece.rect.width())
                                  : piece.text);
            continue;
        }
    }
    painter->restore();
}

// The view's index covers the whole row, with its margins and tail. The second test leaves out the
// space around the card, so a click there hits nothing.
QModelIndex OperationCardDelegate::cardAt(QPoint point) const
{
    const QModelIndex index = m_view->indexAt(point);
    if (!index.isValid() || !cardRect(m_view->visualRect(index), index).contains(point))
        return {};
    return index;
}

// Watches the viewport for left clicks on a card. Each path returns false, so the view still
// handles the event itself, for example to scroll or to move its current index.
bool OperationCardDelegate::eventFilter(QObject *, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // The second press of a double click arrives as MouseButtonDblClick with a release of its own.
    // It has to start a press as well, or the second of two quick taps would be lost.
    if (type != QEvent::MouseButtonRelease) {
        // Kept as a persistent index, it follows its row when rows are inserted or moved before
        // the release, and becomes invalid if that row is removed. A press beside the cards stores
        // an invalid index.
        m_pressed = cardAt(mouse->position().toPoint());
        m_pressedAt = qint64(mouse->timestamp());
        return false;
    }
    const QModelIndex pressed = m_pressed;
    // The press is cleared before any signal goes out, so one press gives at most one signal, and
    // a slot that leads to further events finds no press left over.
    m_pressed = QPersistentModelIndex();
    // The release must fall on the card that was pressed. Moving to another card or into the gap
    // cancels the click.
    if (!pressed.isValid() || cardAt(mouse->position().toPoint()) != pressed)
        return false;
    // Held long enough, the click is a long press whenever it ends.
    if (qint64(mouse->timestamp()) - m_pressedAt >= kLongPressMs)
        Q_EMIT longPressed(pressed);
    else
        Q_EMIT tapped(pressed);
    return false;
}

} // namespace korvan

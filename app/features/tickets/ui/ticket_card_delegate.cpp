/*
 * Draws each ticket row as a card and turns mouse and key events on the list into signals. The
 * geometry comes from layoutOf, shared by painting, the clickable areas and the tool tip, so what
 * is drawn and what reacts stay together. Clicks on the control or the document button arrive
 * through buttonClicked, while the event filter handles taps, long presses and keys on the rest of
 * the card. Width mode, tail and running animations are state of the delegate, and a change to
 * them must reach the view as a new size hint or a repaint.
 */
#include "features/tickets/ui/ticket_card_delegate.h"

#include "core/theme/colour_contrast.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "features/tickets/models/ticket_status_visuals.h"
#include "features/tickets/ui/ticket_icons.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Room beside the cards, above the first and between two.
constexpr int kSideMargin = 16;
constexpr int kFirstGap = 12;
constexpr int kGap = 10;
// Inside a card: its border, the status strip, the room around the selection control and the body.
constexpr int kBorder = 1;
constexpr int kStripWidth = 6;
constexpr int kSpacing = 12;
constexpr int kBodyMargin = 12;
constexpr int kLineSpacing = 4;
constexpr int kTitleSpacing = 6;
constexpr int kRadius = 12;
// The status badge: its padding, icon and corner.
constexpr int kBadgeSideRoom = 8;
constexpr int kBadgeTopRoom = 3;
constexpr int kBadgeIcon = 14;
constexpr int kBadgeIconSpacing = 4;
constexpr int kBadgeRadius = 8;
constexpr int kCheckSize = 24;
constexpr int kLetterPixels = 16;
const QColor kDocumentRed(0xE5, 0x39, 0x35);

// Tags put on the entries by buttons() and read back by buttonClicked().
enum Action { toggleAction, documentAction };

QFont sized(QFont font, int pixels, bool bold)
{
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont titleFont(const QWidget *view)
{
    return sized(view->font(), 15, true);
}

QFont smallFont(const QWidget *view, bool bold)
{
    return sized(view->font(), 11, bold);
}

QColor faded(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

bool hasDocumentFiles(const TicketModel &ticket)
{
    return ticket.shippingDocument && !ticket.shippingDocument->attachments.empty();
}

// The width adds border and padding on both sides to icon, gap and label: a label of 60 px gives 2
// * (1 + 8) + 14 + 4 + 60 = 96. The height is 2 * (1 + 3) plus the taller of icon and text, so at
// least 22.
QSize badgeSize(TicketStatus status, const QWidget *view)
{
    const QFontMetrics metrics(smallFont(view, true));
    return {2 * (kBorder + kBadgeSideRoom) + kBadgeIcon + kBadgeIconSpacing +
                metrics.horizontalAdvance(ticketStatusLabel(status)),
            2 * (kBorder + kBadgeTopRoom) + std::max(kBadgeIcon, metrics.height())};
}

} // namespace

QString ticketCardTitle(const TicketModel &ticket)
{
    return ticket.customer ? ticket.customer->name : u"Cliente Sconosciuto"_s;
}

QString ticketCardSubtitle(const TicketModel &ticket)
{
    return ticket.targetModelName ? *ticket.targetModelName : ticketTypeLabel(ticket.ticketType);
}

QString ticketCardCreated(const TicketModel &ticket)
{
    if (!ticket.createdAt)
        return {};
    const QDate day = ticket.createdAt->date();
    // Plain numbers without leading zeros: the fifth of March starts with 5/3.
    return u"Creato il: %1/%2/%3"_s.arg(day.day()).arg(day.month()).arg(day.year());
}

QString ticketAvatarLetter(const TicketModel &ticket)
{
    const QString name = ticket.customer ? ticket.customer->name : QString();
    // The question mark covers both a ticket without a customer and a customer with an empty name.
    return name.isEmpty() ? u"?"_s : name.left(1).toUpper();
}

// Where each piece of a card is drawn, in the view's drawing area.
struct TicketCardDelegate::Layout
{
    QRect card;
    QRect strip;
    QRect control;
    QRect title;
    // Stays empty when the ticket has no files; buttons() and paint() test just that to leave the
    // button out.
    QRect document;
    QRect badge;
    QRect subtitle;
    QRect created;
};

// The check box and the tool button are not placed in the view: they lend their size hint, icon
// size and style to the painting. Their object names let a style sheet address them as if they
// were real controls on the card.
TicketCardDelegate::TicketCardDelegate(const RecordTableModel<TicketListRow> *rows, QAbstractItemView *view)
    : PaintedButtonsDelegate(view),
      m_rows(rows),
      m_view(view),
      m_checkLook(std::make_unique<QCheckBox>()),
      m_documentLook(std::make_unique<QToolButton>())
{
    m_checkLook->setObjectName(u"ticketSelectBox"_s);
    m_documentLook->setObjectName(u"ticketDocumentButton"_s);
    m_documentLook->setAutoRaise(true);
    m_hold.setSingleShot(true);
    m_hold.setInterval(kLongPressMs);
    // Fires when the button was held long enough. The pressed card is cleared before the signal,
    // so slots find no press pending, and the timer is inactive by then, so the later release does
    // not count as a tap. The index is persistent and turns invalid if its row was removed
    // meanwhile.
    connect(&m_hold, &QTimer::timeout, this, [this] {
        const QModelIndex held = m_pressed;
        m_pressed = QPersistentModelIndex();
        if (held.isValid())
            Q_EMIT longPressed(held);
    });
    // Two filters, because key presses go to the view and mouse events to its viewport;
    // eventFilter tells them apart by the watched object.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

TicketCardDelegate::~TicketCardDelegate() = default;

// The gap is part of the row's rectangle but not of the card, so it counts in the size hint and is
// taken off again in cardRect and layoutOf.
int TicketCardDelegate::gapAbove(const QModelIndex &index) const
{
    return index.row() == 0 ? kFirstGap : kGap;
}

// The title row is as tall as its tallest piece: title text, badge or document button. With a
// title row of 22, a line of 16 and a small line of 13, the body is 12 + 22 + 4 + 16 + 4 + 13 + 12
// = 83 and the card 85 with its borders, unless the selection control is taller than the body.
int TicketCardDelegate::cardHeight(const QModelIndex &index, const QWidget *view) const
{
    const TicketModel &ticket = m_rows->record(index.row()).ticket;
    int titleRow = std::max(QFontMetrics(titleFont(view)).height(), badgeSize(ticket.ticketStatus, view).height());
    if (hasDocumentFiles(ticket))
        titleRow = std::max(titleRow,
                            paintedToolButton(view, QIcon(), m_documentLook->iconSize().width(), true).rect.height());
    const int body = kBodyMargin + titleRow + kLineSpacing + QFontMetrics(view->font()).height() + kLineSpacing +
                     QFontMetrics(smallFont(view, false)).height() + kBodyMargin;
    const int control = m_wide ? m_checkLook->sizeHint().height() : kAvatarSide;
    return 2 * kBorder + std::max(body, control);
}

// The card alone, without side margins, gap or tail, for hit tests. It must match the card
// rectangle that layoutOf computes, or clicks would miss the drawn edges.
QRect TicketCardDelegate::cardRect(const QRect &rowRect, const QModelIndex &index) const
{
    return QRect(rowRect.left() + kSideMargin, rowRect.top() + gapAbove(index), rowRect.width() - 2 * kSideMargin,
                 cardHeight(index, m_view));
}

// Works inwards from the card: strip and control from the left, then badge and document button
// from the right, and the title takes what remains between them. The row index must be valid, as
// the record is read without a check; buttons() and paint() test it first.
TicketCardDelegate::Layout TicketCardDelegate::layoutOf(const QModelIndex &index, const QRect &rowRect,
                                                        const QWidget *view) const
{
    const TicketModel &ticket = m_rows->record(index.row()).ticket;
    Layout layout;
    layout.card = QRect(rowRect.left() + kSideMargin, rowRect.top() + gapAbove(index),
                        rowRect.width() - 2 * kSideMargin, cardHeight(index, view));
    const QRect inner = layout.card.adjusted(kBorder, kBorder, -kBorder, -kBorder);
    layout.strip = QRect(inner.left(), inner.top(), kStripWidth, inner.height());
    const QSize control = m_wide ? m_checkLook->sizeHint() : QSize(kAvatarSide, kAvatarSide);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to reach the first one
    // after it, here and in the sums below.
    layout.control = QRect(
        QPoint(layout.strip.right() + 1 + kSpacing, inner.top() + (inner.height() - control.height()) / 2), control);
    const int left = layout.control.right() + 1 + kSpacing;
    const int right = inner.right() - kSpacing;
    const int lineHeight = QFontMetrics(view->font()).height();
    const int smallHeight = QFontMetrics(smallFont(view, false)).height();
    // Recovers the title row's height from the card instead of measuring it again: an inner height
    // of 83 leaves 83 - 24 - 8 - 16 - 13 = 22. If a tall control set the card's height, the
    // surplus lands in this row.
    const int titleRow =
        inner.height() - 2 * kBodyMargin - 2 * kLineSpacing - lineHeight - smallHeight; // what the lines leave
    const int top = inner.top() + kBodyMargin;
    // The badge stretches to the row's height, as the other pieces are centred in it.
    const QSize badge = badgeSize(ticket.ticketStatus, view);
    // With right at 300 and a width of 96 the badge covers 205 to 300, and the title may then
    // reach 198, which leaves 6 free pixels between them.
    layout.badge = QRect(right - badge.width() + 1, top, badge.width(), titleRow);
    int titleRight = layout.badge.left() - kTitleSpacing - 1;
    if (hasDocumentFiles(ticket)) {
        const QSize button = paintedToolButton(view, QIcon(), m_documentLook->iconSize().width(), true).rect.size();
        layout.document =
            QRect(QPoint(titleRight - button.width() + 1, top + (titleRow - button.height()) / 2), button);
        titleRight = layout.document.left() - kTitleSpacing - 1;
    }
    // On a very narrow view the pieces on the right can pass the left edge; the width stops at 0
    // rather than going negative.
    layout.title = QRect(left, top, std::max(0, titleRight - left + 1), titleRow);
    layout.subtitle = QRect(left, top + titleRow + kLineSpacing, std::max(0, right - left + 1), lineHeight);
    layout.created =
        QRect(left, layout.subtitle.bottom() + 1 + kLineSpacing, std::max(0, right - left + 1), smallHeight);
    return layout;
}

std::vector<PaintedButton> TicketCardDelegate::buttons(const QRect &rowRect, const QModelIndex &index,
                                                       const QWidget *view) const
{
    // A row beyond the model has no record to read, so it offers no buttons; paint() has the same
    // guard.
    if (!index.isValid() || index.row() >= m_rows->rowCount())
        return {};
    const Layout layout = layoutOf(index, rowRect, view ? view : m_view);
    std::vector<PaintedButton> painted{
        {.action = toggleAction, .rect = layout.control, .name = m_wide ? u"ticketSelectBox"_s : u"ticketAvatar"_s}};
    if (!layout.document.isEmpty())
        painted.push_back({.action = documentAction,
                           .rect = layout.document,
                           .toolTip = u"Documenti di trasporto"_s,
                           .name = u"ticketDocumentButton"_s});
    return painted;
}

void TicketCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows->rowCount())
        return;
    const TicketListRow &row = m_rows->record(index.row());
    const TicketModel &ticket = row.ticket;
    const QWidget *view = option.widget ? option.widget : m_view;
    const Layout layout = layoutOf(index, option.rect, view);
    const QPalette &palette = option.palette;
    const QColor statusColour = TicketStatusVisuals::of(ticket.ticketStatus).color;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    QPainterPath outline;
    // A pen 1 px wide is centred on its path, so the half pixel inset puts the border on whole
    // pixels and keeps it sharp under antialiasing.
    outline.addRoundedRect(QRectF(layout.card).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    // The list has the keys: the current card wears the focus colour, where Space and Enter act.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    painter->setPen(QPen(focused ? palette.color(QPalette::Highlight) : palette.color(QPalette::Mid), kBorder));
    painter->setBrush(row.selected ? faded(kTicketSelectedBlue, 0.1) : palette.color(QPalette::Base));
    painter->drawPath(outline);
    painter->fillRect(layout.strip, statusColour);

    if (m_wide) {
        m_checkLook->ensurePolished();
        QStyleOptionButton box;
        // initFrom copies palette, font and more from the hidden box, whose own rectangle and
        // state mean nothing here. Both are therefore replaced afterwards with those of the card.
        box.initFrom(m_checkLook.get());
        box.rect = layout.control;
        box.state = QStyle::State_Enabled | (row.selected ? QStyle::State_On : QStyle::State_Off);
        if (pointerIsOver(layout.control, option))
            box.state |= QStyle::State_MouseOver;
        m_checkLook->style()->drawControl(QStyle::CE_CheckBox, &box, painter, m_checkLook.get());
    } else {
        // 1 unless an animation runs for this ticket. Scaling happens about the control's centre,
        // inside its own save and restore, so the rest of the card keeps its size.
        const qreal grown = growth(row.id.value_or(QString()));
        const QPointF centre = QRectF(layout.control).center();
        painter->save();
        painter->translate(centre);
        painter->scale(grown, grown);
        painter->translate(-centre);
        painter->setPen(Qt::NoPen);
        painter->setBrush(row.selected ? kTicketSelectedBlue : palette.color(QPalette::Midlight));
        painter->drawEllipse(QRectF(layout.control));
        if (row.selected) {
            painter->drawPixmap(centre - QPointF(kCheckSize, kCheckSize) / 2,
                                korvanIconPixmap(KorvanIcon::check, kCheckSize, Qt::white));
        } else {
            painter->setFont(sized(view->font(), kLetterPixels, true));
            painter->setPen(palette.color(QPalette::Text));
            painter->drawText(layout.control, Qt::AlignCenter, ticketAvatarLetter(ticket));
        }
        painter->restore();
    }

    const QColor ink = palette.color(QPalette::WindowText);
    painter->setPen(ink);
    painter->setFont(titleFont(view));
    painter->drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(ticketCardTitle(ticket), Qt::ElideRight, layout.title.width()));
    if (!layout.document.isEmpty()) {
        QStyleOptionToolButton document = paintedToolButton(view, ticketIcon(TicketIcon::pdf, kDocumentRed),
                                                            m_documentLook->iconSize().width(), true);
        // The option describes the look only; the place comes from the layout, so the drawn button
        // covers the same area that buttons() reports.
        document.rect = layout.document;
        drawPaintedToolButton(painter, document, option);
    }

    painter->setPen(QPen(faded(statusColour, 0.5), kBorder));
    painter->setBrush(faded(statusColour, 0.1));
    painter->drawRoundedRect(QRectF(layout.badge).adjusted(0.5, 0.5, -0.5, -0.5), kBadgeRadius, kBadgeRadius);
    // Trimmed at the sides only. The badge is as tall as the title row, so icon and label are
    // centred vertically in its full height.
    const QRect badgeInside = layout.badge.adjusted(kBorder + kBadgeSideRoom, 0, -kBorder - kBadgeSideRoom, 0);
    painter->drawPixmap(badgeInside.left(), badgeInside.top() + (badgeInside.height() - kBadgeIcon) / 2,
                        TicketStatusVisuals::pixmap(ticket.ticketStatus, kBadgeIcon));
    // The status's own hue at a depth that reads on the light and the dark card alike (the violet of
    // "In attesa di ritorno" is too pale for white).
    painter->setPen(readableOnAnySurface(statusColour));
    painter->setFont(smallFont(view, true));
    painter->drawText(badgeInside.adjusted(kBadgeIcon + kBadgeIconSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      ticketStatusLabel(ticket.ticketStatus));

    // The badge changed pen and font, so both are set again for the lines below.
    painter->setPen(ink);
    painter->setFont(view->font());
    painter->drawText(
        layout.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(ticketCardSubtitle(ticket), Qt::ElideRight, layout.subtitle.width()));
    painter->setPen(QColor(u"gray"_s));
    painter->setFont(smallFont(view, false));
    painter->drawText(layout.created, Qt::AlignLeft | Qt::AlignVCenter, ticketCardCreated(ticket));
    painter->restore();
}

QSize TicketCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget ? option.widget : m_view;
    // Only the last row carries the tail, as free space under its card. With a gap of 10, a card
    // of 85 and a tail of 80 the row is 175 tall, while the card and its hit area remain at 85.
    const int tail = index.row() == m_rows->rowCount() - 1 ? m_tail : 0;
    // As narrow as can be: the list gives every row the whole width.
    return QSize(1, gapAbove(index) + cardHeight(index, view) + tail);
}

bool TicketCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // A name cut short shows whole in its tip.
    if (event->type() == QEvent::ToolTip && index.isValid() &&
        layoutOf(index, option.rect, view).title.contains(event->pos())) {
        QToolTip::showText(event->globalPos(), plainToolTip(ticketCardTitle(m_rows->record(index.row()).ticket)), view);
        return true;
    }
    // Anywhere outside the title the base class answers.
    return PaintedButtonsDelegate::helpEvent(event, view, option, index);
}

void TicketCardDelegate::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    // The view lays its cards out again: a checkbox may be taller than the avatar.
    if (m_rows->rowCount() > 0)
        Q_EMIT sizeHintChanged(m_rows->index(0, 0));
    // Needed even when the heights stay equal, since the control itself is drawn differently.
    m_view->viewport()->update();
}

void TicketCardDelegate::setTail(int tail)
{
    if (tail == m_tail)
        return;
    m_tail = tail;
    // The tail changes the height of the last row alone, so only that row is announced.
    if (m_rows->rowCount() > 0)
        Q_EMIT sizeHintChanged(m_rows->index(m_rows->rowCount() - 1, 0));
}

QString TicketCardDelegate::avatarText(const QModelIndex &index) const
{
    const TicketListRow &row = m_rows->record(index.row());
    // Empty whenever paint() draws no letter: a wide list shows a check box and a selected card a
    // check mark.
    if (m_wide || row.selected)
        return {};
    return ticketAvatarLetter(row.ticket);
}

// Starts the growth of one card's circle, keyed by ticket id so that it follows the ticket if rows
// move.
void TicketCardDelegate::grow(const QString &id)
{
    // A second call for the same ticket restarts the growth. take() gives null when none runs,
    // which delete accepts, and an animation deleted midway does not emit finished, so its handler
    // cannot remove the new entry.
    delete m_growing.take(id);
    auto *growing = new QVariantAnimation(this);
    growing->setDuration(kGrowMs);
    growing->setStartValue(0.0);
    growing->setEndValue(1.0);
    growing->setEasingCurve(QEasingCurve::OutBack);
    connect(growing, &QVariantAnimation::valueChanged, this, [this, id] { updateRowOf(id); });
    // The entry goes first, so the last repaint finds no animation and draws at full size.
    // deleteLater is used because the animation is still emitting this signal.
    connect(growing, &QVariantAnimation::finished, this, [this, id, growing] {
        m_growing.remove(id);
        growing->deleteLater();
        updateRowOf(id);
    });
    // Registered before start(), so that a repaint caused by the first values already finds it.
    m_growing.insert(id, growing);
    growing->start();
}

qreal TicketCardDelegate::growth(const QString &id) const
{
    const QVariantAnimation *growing = m_growing.value(id);
    return growing ? growing->currentValue().toReal() : 1.0;
}

void TicketCardDelegate::updateRowOf(const QString &id)
{
    // The ticket may have left the list while its animation runs; then there is nothing to
    // repaint.
    if (const std::optional<int> row = m_rows->rowOf(id))
        m_view->update(m_rows->index(*row, 0));
}

void TicketCardDelegate::buttonClicked(const QModelIndex &index, const PaintedButton &button)
{
    if (button.action == documentAction)
        Q_EMIT documentRequested(index);
    else
        Q_EMIT toggleRequested(index);
}

// Gives the card under a point, or an invalid index in the margins, the gap, the tail and over a
// painted button. Leaving the buttons out keeps a click on them from also counting as a tap or
// starting a long press.
QModelIndex TicketCardDelegate::cardAt(QPoint point) const
{
    const QModelIndex index = m_view->indexAt(point);
    if (!index.isValid() || !cardRect(m_view->visualRect(index), index).contains(point))
        return {};
    for (const PaintedButton &button : buttons(m_view->visualRect(index), index, m_view))
        if (button.rect.contains(point))
            return {};
    return index;
}

// Returns true only for what is dealt with completely here: Space, Enter and the context menu.
// Mouse presses and releases are watched but passed on, so the view and the painted buttons still
// receive them.
bool TicketCardDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() != QEvent::KeyPress || !m_view->currentIndex().isValid())
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space)
            Q_EMIT toggleRequested(m_view->currentIndex());
        else if (key == Qt::Key_Return || key == Qt::Key_Enter)
            Q_EMIT tapped(m_view->currentIndex());
        else
            return false;
        return true;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it is handled as a press; otherwise
    // the second of two quick taps would be lost.
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_pressed = cardAt(mouse->position().toPoint());
        if (m_pressed.isValid())
            m_hold.start();
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // An inactive timer means that the long press has already fired or that no press on a card
        // came before; neither is a tap.
        if (mouse->button() != Qt::LeftButton || !m_hold.isActive())
            break;
        m_hold.stop();
        // Copied before the member is cleared, and cleared before the signal, so a slot that
        // changes the list meets no leftover press.
        const QModelIndex pressed = m_pressed;
        m_pressed = QPersistentModelIndex();
        // Press and release must hit the same card: sliding to another one, or onto a button,
        // drops the tap.
        if (pressed.isValid() && cardAt(mouse->position().toPoint()) == pressed)
            Q_EMIT tapped(pressed);
        break;
    }
    case QEvent::ContextMenu: {
        const QPoint at = static_cast<QContextMenuEvent *>(event)->pos();
        // Uses the card's rectangle instead of cardAt, so a context menu request over a painted
        // button counts for the card as well.
        const QModelIndex index = m_view->indexAt(at);
        if (!index.isValid() || !cardRect(m_view->visualRect(index), index).contains(at))
            break;
        Q_EMIT longPressed(index);
        return true;
    }
    default:
        break;
    }
    return false;
}

} // namespace korvan

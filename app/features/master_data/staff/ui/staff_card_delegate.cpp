/*
 * Paints staff cards directly into an item view, without a widget for each row. Painting, row
 * heights, button places, tooltips and clicks all go through layoutOf, which works the card out
 * afresh from the record, the view's font, the theme's margin and the row's width, so what is
 * drawn and what answers the mouse agree. That layout stands at the origin, and each user moves it
 * to the row's top left corner. Whether the cards are managed decides if a menu button is laid out
 * at all, and with it whether clicks lead to signals.
 */
#include "features/master_data/staff/ui/staff_card_delegate.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/initial_avatar.h"
#include "core/widgets/plain_label.h"
#include "features/master_data/staff/ui/staff_avatar.h"
#include "features/master_data/staff/ui/staff_card_menu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QToolTip>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The room between two cards.
constexpr int kCardGap = 6;
// Below the last card: room for it to scroll clear of the page's floating button.
constexpr int kListTail = 72;
constexpr qreal kInactiveOpacity = 0.6;
constexpr int kBadgeRadius = 4;
const QString kMenuButtonName = u"staffMenuButton"_s;

// The height of a card depends on its width because its texts wrap, so the hint is worked out for
// the viewport's width. The option's own rectangle serves when no item view is given.
int rowWidthOf(const QStyleOptionViewItem &option)
{
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

const KorvanTheme &themeOf(const QWidget *view)
{
    return KorvanThemeContext::of(view).theme();
}

// Fills the rounded face, then outlines it for an inactive member.
void drawFace(QPainter *painter, const QRect &face, const KorvanTheme &theme, bool active)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(face), theme.card.radius, theme.card.radius);
    painter->fillPath(shape, theme.card.color);
    if (active)
        return;
    painter->setPen(QPen(kDeactivateRed, 1));
    painter->setBrush(Qt::NoBrush);
    // A pen 1 wide is centred on its path, so the path is drawn half a unit inside the face. With
    // the face starting at x = 4 the path runs at 4.5 and the line covers 4 to 5.
    painter->drawRoundedRect(QRectF(face).adjusted(0.5, 0.5, -0.5, -0.5), theme.card.radius, theme.card.radius);
}

void drawBadge(QPainter *painter, const StaffCardLayout &card, const QPoint &at)
{
    const QRect badge = card.badge.translated(at);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kDeactivateRed);
    painter->drawRoundedRect(QRectF(badge), kBadgeRadius, kBadgeRadius);
    painter->setFont(card.badgeFont);
    painter->setPen(Qt::white);
    painter->drawText(badge, Qt::AlignCenter, kInactiveBadgeText);
}

} // namespace

// The model is borrowed and read on each call, so it has to outlive the delegate's use. The tool
// button has no parent and belongs to the delegate's pointer.
StaffCardDelegate::StaffCardDelegate(const RecordTableModel<StaffMemberModel> *rows, QObject *parent)
    : PaintedButtonsDelegate(parent), m_rows(rows), m_menuLook(std::make_unique<QToolButton>())
{
    m_menuLook->setText(u"⋮"_s);
    m_menuLook->setAutoRaise(true);
    // A changed member may need a card of another height: the view then lays its cards out again.
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &first) { Q_EMIT sizeHintChanged(first); });
}

// Does no range check of its own before asking for the record: paint, sizeHint, buttons and
// helpEvent check the row first. An unmanaged card gets no button size, which leaves its menu
// rectangle empty and gives the text that room.
StaffCardLayout StaffCardDelegate::layoutOf(const QModelIndex &index, int width, const QWidget *view) const
{
    const StaffCardMetrics metrics{.font = view ? view->font() : QApplication::font(),
                                   .cardMargin = themeOf(view).card.margin,
                                   .menuButton = m_managed ? std::optional(m_menuLook->sizeHint()) : std::nullopt};
    return layOutStaffCard(m_rows->record(index.row()), width, metrics);
}

std::vector<PaintedButton> StaffCardDelegate::buttons(const QRect &rowRect, const QModelIndex &index,
                                                      const QWidget *view) const
{
    // Casting to an unsigned type lets one comparison refuse both ends: the row -1 of an invalid
    // index becomes a huge number, and a row at or past the count fails as it is. The same test
    // guards the other methods here.
    if (!m_managed || std::size_t(index.row()) >= std::size_t(m_rows->rowCount()))
        return {};
    const QRect menu = layoutOf(index, rowRect.width(), view).menu.translated(rowRect.topLeft());
    return {PaintedButton{.rect = menu, .toolTip = u"Azioni"_s, .name = kMenuButtonName}};
}

void StaffCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (std::size_t(index.row()) >= std::size_t(m_rows->rowCount()))
        return;
    const StaffMemberModel &member = m_rows->record(index.row());
    const StaffCardLayout card = layoutOf(index, option.rect.width(), option.widget);
    if (member.isActive) {
        drawCard(painter, option, member, card);
        return;
    }
    // An inactive card is dimmed as a whole, as one picture: its pieces are not seen through each other.
    const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    // The layer has the screen's real pixels: a row of 400 by 90 at a ratio of 2 gets 800 by 180.
    // With the ratio set on the pixmap, drawing still uses the row's own units and text stays
    // sharp.
    QPixmap layer(option.rect.size() * ratio);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter inner(&layer);
    // drawCard adds the row's position to everything, so it is taken away here. A row at y = 300
    // then starts at 0 in the layer instead of falling outside it.
    inner.translate(-option.rect.topLeft());
    drawCard(&inner, option, member, card);
    // Painting on the layer has to end before the layer is drawn as a picture.
    inner.end();
    // The view goes on using this painter for other rows, so the opacity must not stay set.
    painter->save();
    painter->setOpacity(kInactiveOpacity);
    painter->drawPixmap(option.rect.topLeft(), layer);
    painter->restore();
}

// Draws at full strength, both straight to the view and into the layer of an inactive card. The
// layout must be the one made for this row's width, and an empty rectangle means that the member
// has no such piece.
void StaffCardDelegate::drawCard(QPainter *painter, const QStyleOptionViewItem &option, const StaffMemberModel &member,
                                 const StaffCardLayout &card) const
{
    const QPoint at = option.rect.topLeft();
    const KorvanThemeContext theme = KorvanThemeContext::of(option.widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    drawFace(painter, card.frame.translated(at), theme.theme(), member.isActive);
    paintInitialAvatar(*painter, card.avatar.translated(at), staffInitial(member.name), theme.primary(),
                       theme.theme().scheme.onPrimary);

    const QColor ink = option.palette.color(QPalette::WindowText);
    painter->setPen(ink);
    painter->setFont(card.nameFont);
    painter->drawText(card.name.translated(at), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, member.name);
    painter->setFont(option.font);
    // The address is drawn without wrapping, as the layout has already cut it to the width of its
    // line.
    if (!card.email.isEmpty())
        painter->drawText(card.email.translated(at), Qt::AlignLeft | Qt::AlignVCenter, card.shownEmail);
    painter->drawText(card.phone.translated(at), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, card.phoneText);
    if (!card.jobTitle.isEmpty())
        painter->drawText(card.jobTitle.translated(at), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                          card.jobTitleText);
    if (!card.badge.isEmpty())
        drawBadge(painter, card, at);
    if (!card.menu.isEmpty()) {
        QStyleOptionToolButton menu = paintedToolButton(option.widget, QIcon(), 0, true);
        menu.toolButtonStyle = Qt::ToolButtonTextOnly;
        // Text and size both come from the hidden button, so the sign fits the rectangle laid out
        // for it.
        menu.text = m_menuLook->text();
        menu.font = option.font;
        menu.rect = card.menu.translated(at);
        drawPaintedToolButton(painter, menu, option);
    }
    painter->restore();
}

QSize StaffCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (std::size_t(index.row()) >= std::size_t(m_rows->rowCount()))
        return {};
    // As narrow as can be: the list gives every row the whole width, for which the card is laid out.
    const int tail = index.row() == m_rows->rowCount() - 1 ? kListTail : 0;
    // A card 92 high gives a row of 98, and the last row 98 + 72 = 170. The extra room stays
    // unpainted, because the face is drawn from the layout's height and not from the row's.
    return QSize(1, layoutOf(index, rowWidthOf(option), option.widget).height + kCardGap + tail);
}

bool StaffCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // An address cut short shows whole in its tip, as the one the card has in full does.
    if (event->type() == QEvent::ToolTip && std::size_t(index.row()) < std::size_t(m_rows->rowCount())) {
        const StaffCardLayout card = layoutOf(index, option.rect.width(), view);
        // An empty e-mail rectangle contains no point, so a member without an address falls
        // through to the base class.
        if (card.email.translated(option.rect.topLeft()).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), plainToolTip(m_rows->record(index.row()).email.value_or(QString())),
                               view);
            return true;
        }
    }
    return PaintedButtonsDelegate::helpEvent(event, view, option, index);
}

// Passes on the button's rectangle so that the receiver can place the menu beside it.
void StaffCardDelegate::buttonClicked(const QModelIndex &index, const PaintedButton &button)
{
    Q_EMIT menuRequested(index, button.rect);
}

// The delegate's parent has to be the item view, since its geometry is needed here. With another
// parent, or when the cards are not managed, a click does nothing.
void StaffCardDelegate::rowClicked(const QModelIndex &index, QPoint at)
{
    // The room between two cards belongs to neither.
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    if (!m_managed || !view)
        return;
    const QRect row = view->visualRect(index);
    // Tests against the card's height, not the row's. In a row of 98 with a card of 92, a click 95
    // below the top opens nothing, and neither does one in the tail under the last card.
    if (QRect(row.topLeft(), QSize(row.width(), layoutOf(index, row.width(), view).height)).contains(at))
        Q_EMIT openRequested(index);
}

} // namespace korvan

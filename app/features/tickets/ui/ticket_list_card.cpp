/*
 * Builds one ticket's card and turns mouse input into the owner's callbacks. Ticket and look are
 * fixed at construction and no method changes them, so a card does not redraw its own selection:
 * it calls an action, and a changed look takes a new card. Left presses run through a single
 * timer: a release while it runs is a tap, its timeout is a long press, and a right click goes
 * straight to the long press. Each route to a selection change ends in toggle(), which checks the
 * ticket's id.
 */
#include "features/tickets/ui/ticket_list_card.h"

#include "core/theme/colour_contrast.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvan_icons.h"
#include "features/tickets/models/ticket_status_visuals.h"
#include "features/tickets/ui/selection_avatar.h"
#include "features/tickets/ui/ticket_icons.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The colour comes in by value, so setting its alpha here leaves the caller's colour opaque.
QString rgba(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alphaF());
}

QWidget *statusBadge(TicketStatus status, QWidget *parent)
{
    const QColor colour = TicketStatusVisuals::of(status).color;
    auto *badge = new QFrame(parent);
    badge->setObjectName(u"ticketStatusBadge"_s);
    // The selector names the badge because QLabel is a QFrame too: a bare QFrame rule would draw
    // the border and background around the icon and the text as well.
    badge->setStyleSheet(
        u"QFrame#ticketStatusBadge { background: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
            rgba(colour, 0.1), rgba(colour, 0.5)));
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    auto *icon = new QLabel(badge);
    icon->setPixmap(TicketStatusVisuals::pixmap(status, 14));
    auto *label = new QLabel(ticketStatusLabel(status), badge);
    label->setObjectName(u"ticketStatusLabel"_s);
    // The status's own hue at a depth that reads on the light and the dark card alike (the violet of
    // "In attesa di ritorno" is too pale for white).
    label->setStyleSheet(u"color: %1; font-size: 11px; font-weight: bold; background: transparent;"_s.arg(
        readableOnAnySurface(colour).name()));
    row->addWidget(icon);
    row->addWidget(label);
    return badge;
}

} // namespace

TicketListCard::TicketListCard(TicketModel ticket, Look look, Actions actions, QWidget *parent)
    : QFrame(parent), m_ticket(std::move(ticket)), m_look(look), m_actions(std::move(actions))
{
    setObjectName(u"ticketCard"_s);
    setCursor(Qt::PointingHandCursor);
    const QString tint = m_look.selected ? rgba(kTicketSelectedBlue, 0.1) : u"palette(base)"_s;
    // Limited to the card by object name, or the strip, the badge and the labels inside would each
    // get a border of their own.
    setStyleSheet(
        u"QFrame#ticketCard { background: %1; border: 1px solid palette(mid); border-radius: 12px; }"_s.arg(tint));
    m_hold.setSingleShot(true);
    m_hold.setInterval(kLongPressMs);
    // m_held is set before the callback runs, so the release that ends this press cannot count as
    // a tap as well.
    connect(&m_hold, &QTimer::timeout, this, [this] {
        m_held = true;
        longPress();
    });

    auto *row = new QHBoxLayout(this);
    // No margin on the left, top and bottom lets the status strip touch the card's edge, where its
    // rounded corners follow the card's own 12 px radius.
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(12);
    auto *strip = new QFrame(this);
    strip->setObjectName(u"ticketStatusStrip"_s);
    strip->setFixedWidth(6);
    strip->setStyleSheet(
        u"background: %1; border: none; border-top-left-radius: 12px; border-bottom-left-radius: 12px;"_s.arg(
            TicketStatusVisuals::of(m_ticket.ticketStatus).color.name()));
    row->addWidget(strip);

    // Exactly one of m_check and m_avatar is set; the accessor of the other returns null.
    if (m_look.wide) {
        m_check = new QCheckBox(this);
        m_check->setObjectName(u"ticketSelectBox"_s);
        m_check->setChecked(m_look.selected);
        // clicked comes from the user's action only, while toggled would also follow a setChecked
        // from code.
        connect(m_check, &QCheckBox::clicked, this, [this] { toggle(); });
        row->addWidget(m_check);
    } else {
        // The avatar gets the letter even when selected, since it draws the change between letter
        // and check mark itself; avatarText() is what reports an empty letter then.
        auto *avatar = new SelectionAvatar(avatarLetter(), m_look.selected, m_look.selectionChanged, this);
        connect(avatar, &QAbstractButton::clicked, this, [this] { toggle(); });
        m_avatar = avatar;
        row->addWidget(avatar);
    }

    auto *body = new QVBoxLayout;
    body->setContentsMargins(0, 12, 0, 12);
    body->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto *title = new ElidedLabel(titleText(), this);
    title->setObjectName(u"ticketCardTitle"_s);
    title->setStyleSheet(u"font-weight: bold; font-size: 15px; background: transparent;"_s);
    titleRow->addWidget(title, 1);
    const std::optional<ShippingDocumentModel> &document = m_ticket.shippingDocument;
    // A document without attachments gets no button, so documentButton() is null both for that and
    // for a ticket with no document.
    if (document && !document->attachments.empty()) {
        m_document = new QToolButton(this);
        m_document->setObjectName(u"ticketDocumentButton"_s);
        m_document->setToolTip(u"Documenti di trasporto"_s);
        m_document->setAutoRaise(true);
        m_document->setIcon(ticketIcon(TicketIcon::pdf, QColor(0xE5, 0x39, 0x35)));
        connect(m_document, &QToolButton::clicked, this, [this] {
            if (m_actions.openDocument)
                m_actions.openDocument();
        });
        titleRow->addWidget(m_document);
    }
    titleRow->addWidget(statusBadge(m_ticket.ticketStatus, this));
    body->addLayout(titleRow);
    auto *subtitle = new ElidedLabel(subtitleText(), this);
    subtitle->setObjectName(u"ticketCardSubtitle"_s);
    subtitle->setStyleSheet(u"background: transparent;"_s);
    body->addWidget(subtitle);
    auto *created = new QLabel(createdText(), this);
    created->setObjectName(u"ticketCardCreated"_s);
    created->setStyleSheet(u"color: gray; font-size: 11px; background: transparent;"_s);
    body->addWidget(created);
    row->addLayout(body, 1);
}

QString TicketListCard::titleText() const
{
    return m_ticket.customer ? m_ticket.customer->name : u"Cliente Sconosciuto"_s;
}

QString TicketListCard::subtitleText() const
{
    // Without a device name the ticket's type stands in, so the line is not left blank for lack of
    // a model.
    return m_ticket.targetModelName ? *m_ticket.targetModelName : ticketTypeLabel(m_ticket.ticketType);
}

// Day and month are not padded: 5 March 2024 reads "Creato il: 5/3/2024". Without a creation date
// the text is empty, though its label keeps its place.
QString TicketListCard::createdText() const
{
    if (!m_ticket.createdAt)
        return {};
    const QDate day = m_ticket.createdAt->date();
    return u"Creato il: %1/%2/%3"_s.arg(day.day()).arg(day.month()).arg(day.year());
}

QString TicketListCard::avatarText() const
{
    if (m_look.wide || m_look.selected)
        return {};
    return avatarLetter();
}

// "rossi" gives "R"; a missing customer and an empty name both give "?".
QString TicketListCard::avatarLetter() const
{
    const QString name = m_ticket.customer ? m_ticket.customer->name : QString();
    return name.isEmpty() ? u"?"_s : name.left(1).toUpper();
}

// Selection goes by id, so a ticket without one cannot be selected: the call ends here without
// reaching the owner.
void TicketListCard::toggle()
{
    if (m_ticket.id && m_actions.toggle)
        m_actions.toggle();
}

void TicketListCard::tap()
{
    if (m_look.selectionMode)
        toggle();
    else if (m_actions.open)
        m_actions.open();
}

// Does nothing once a selection is under way, so holding a selected card does not deselect it;
// only a tap or the selection control does.
void TicketListCard::longPress()
{
    if (!m_look.selectionMode)
        toggle();
}

void TicketListCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_held = false;
        m_hold.start();
    }
    QFrame::mousePressEvent(event);
}

void TicketListCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The timer still running means the button was held under 500 ms: a release after 200 ms can
    // be a tap, while after 600 ms the timer has fired and nothing more happens. A release outside
    // the card cancels the press.
    if (event->button() == Qt::LeftButton && m_hold.isActive()) {
        m_hold.stop();
        if (!m_held && rect().contains(event->position().toPoint()))
            tap();
    }
    QFrame::mouseReleaseEvent(event);
}

void TicketListCard::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted so that the event does not travel on to the parent widget.
    event->accept();
    longPress();
}

} // namespace korvan

/*
 * Shows one customer order as a clickable card and reports what the user does through the
 * callbacks in OrderCardActions. The constructor builds all the widgets from its own copy of the
 * order, and the class has no method to refresh them, so a changed order needs a new card. The
 * callbacks receive that copy; the card itself changes neither the order nor its display after a
 * click. A callback may be left empty, in which case its action does nothing.
 */
#include "features/customer_orders/ui/customer_order_card.h"

#include "core/theme/colour_contrast.h"
#include "core/enums_and_consts/contact_preference.h"
#include "core/utils/italian_format.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "features/customer_orders/ui/order_status_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Makes a small rounded label whose text and faint background come from the same colour. The
// swatch is first passed through readableOnAnySurface, so the colour shown may differ from the one
// given.
QLabel *smallChip(QWidget *parent, const QString &text, const QColor &swatch)
{
    const QColor colour = readableOnAnySurface(swatch);
    auto *chip = new QLabel(text, parent);
    chip->setStyleSheet(u"background: rgba(%1, %2, %3, 35); color: %4; border-radius: 6px; padding: 1px 6px;"
                        " font-size: 11px;"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.name()));
    return chip;
}

} // namespace

CustomerOrderCard::CustomerOrderCard(CustomerOrderModel order, OrderCardActions actions, QWidget *parent)
    : QFrame(parent), m_order(std::move(order)), m_actions(std::move(actions))
{
    setObjectName(u"customerOrderCard"_s);
    setCursor(Qt::PointingHandCursor);
    const bool arrived = m_order.status == CustomerOrderStatus::arrived;
    // The rule names the card's object name because QLabel is a QFrame too: a plain QFrame rule
    // would also draw this border around the labels inside. It must match the name set above.
    setStyleSheet(arrived ? u"QFrame#customerOrderCard { border: 2px solid #009688; border-radius: 12px; }"_s
                          : u"QFrame#customerOrderCard { border: 1px solid rgba(128, 128, 128, 70); border-radius: 12px; }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);

    auto *first = new QHBoxLayout;
    auto *date = new QLabel(u"📅 "_s + formatDate(m_order.orderDate.date()), this);
    first->addWidget(date);
    // The optional is tested before its text, since a store may be absent or present but empty;
    // neither gets a chip.
    if (m_order.storeDisplayName && !m_order.storeDisplayName->isEmpty())
        first->addWidget(smallChip(this, *m_order.storeDisplayName, QColor(0xFF3F51B5)));
    first->addStretch(1);
    // The reminder appears only on an arrived order whose customer was not told. A notified
    // customer gives the other badge in any status, and an order that has not arrived and was not
    // notified gets none.
    if (arrived && !m_order.customerNotified)
        first->addWidget(smallChip(this, u"🔔 Da avvisare"_s, QColor(0xFFFF8F00)));
    else if (m_order.customerNotified)
        first->addWidget(smallChip(this, u"Avvisato ✓"_s, QColor(0xFF2E7D32)));
    const QColor statusColour = orderStatusColour(m_order.status);
    m_status = new QToolButton(this);
    m_status->setObjectName(u"orderStatusPill"_s);
    m_status->setToolTip(u"Cambia stato rapidamente"_s);
    m_status->setText(customerOrderStatusLabel(m_order.status) + u" ▾"_s);
    m_status->setIcon(korvanIcon(orderStatusIcon(m_order.status), statusColour, 16));
    m_status->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // InstantPopup opens the menu on a plain press, so the button needs no click handler. The
    // arrow in its text stands in for the menu indicator, which the style sheet below hides.
    m_status->setPopupMode(QToolButton::InstantPopup);
    m_status->setStyleSheet(u"QToolButton { color: %1; border: 1px solid %1; border-radius: 10px; padding: 2px 8px; }"
                            " QToolButton::menu-indicator { image: none; }"_s.arg(statusColour.name()));
    auto *menu = new QMenu(m_status);
    // The menu offers the current status as well, and choosing it still calls changeStatus; a
    // receiver that wants to ignore such a choice must compare the two itself.
    for (const CustomerOrderStatus status : kCustomerOrderStatuses) {
        QAction *choice = menu->addAction(korvanIcon(orderStatusIcon(status), orderStatusColour(status)),
                                          customerOrderStatusLabel(status));
        choice->setObjectName(u"statusChoice_"_s + customerOrderStatusValue(status));
        // The status is captured by value because the loop variable is gone by the time the action
        // fires. With this as the context object, the connection ends when the card is destroyed.
        connect(choice, &QAction::triggered, this, [this, status] {
            if (m_actions.changeStatus)
                m_actions.changeStatus(m_order, status);
        });
    }
    m_status->setMenu(menu);
    first->addWidget(m_status);
    // An order without an id gets no print button at all, rather than a disabled one.
    if (m_order.id) {
        auto *print = new QToolButton(this);
        print->setObjectName(u"orderCardPrint"_s);
        print->setToolTip(u"Stampa etichetta QR"_s);
        print->setAutoRaise(true);
        print->setIcon(korvanIcon(KorvanIcon::qrCodeScanner, QColor(0xFF009688)));
        connect(print, &QToolButton::clicked, this, [this] {
            if (m_actions.printLabel)
                m_actions.printLabel(m_order);
        });
        first->addWidget(print);
    }
    column->addLayout(first);

    auto *productLine = new QHBoxLayout;
    QString product = m_order.productDescription;
    // The quantity is shown from two pieces up, so 3 appends "×3" and 1 leaves the description
    // alone.
    if (m_order.quantity >= 2)
        product += u"  ×"_s + QString::number(m_order.quantity);
    auto *productLabel = new QLabel(product, this);
    productLabel->setObjectName(u"orderCardProduct"_s);
    productLabel->setStyleSheet(u"font-weight: bold; font-size: 15px;"_s);
    productLabel->setWordWrap(true);
    // The stretch of 1 gives the wrapping description the spare width and keeps the price at the
    // right edge.
    productLine->addWidget(productLabel, 1);
    // A price of 0 or less shows no amount here; the notices treat such an order as still to be
    // priced.
    if (m_order.price > 0) {
        auto *price = new QLabel(formatEuro(m_order.price), this);
        price->setStyleSheet(u"font-weight: bold;"_s);
        productLine->addWidget(price);
    }
    column->addLayout(productLine);

    auto *details = new QWidget(this);
    // The flow layout lets these labels wrap onto further lines when the card is narrow.
    auto *detailFlow = new FlowLayout(details, 10);
    detailFlow->addWidget(new QLabel(u"👤 "_s + (m_order.customer ? m_order.customer->name : u"Cliente sconosciuto"_s),
                                     details));
    const ContactPreferenceInfo &channel = contactPreferenceInfo(m_order.contactPreference);
    auto *channelLabel = new QLabel(channel.shortLabel, details);
    // The channel's stored colour is adjusted like that of the chips, as it is used for text
    // directly on the card.
    channelLabel->setStyleSheet(u"color: %1;"_s.arg(readableOnAnySurface(QColor::fromRgba(channel.colour)).name()));
    detailFlow->addWidget(channelLabel);
    if (!m_order.externalCode.isEmpty())
        detailFlow->addWidget(smallChip(details, u"Cod. Cassa: "_s + m_order.externalCode, QColor(0xFF607D8B)));
    if (m_order.deposit > 0)
        detailFlow->addWidget(new QLabel(u"Acconto: "_s + formatEuro(m_order.deposit), details));
    column->addWidget(details);

    // The container is created only when there are tags, so an order without them leaves no empty
    // row and spacing in the column.
    if (!m_order.tags.isEmpty()) {
        auto *tags = new QWidget(this);
        auto *tagFlow = new FlowLayout(tags, 6);
        for (const QString &tag : m_order.tags)
            tagFlow->addWidget(smallChip(tags, u"#"_s + tag, QColor(0xFF795548)));
        column->addWidget(tags);
    }

    // In any other status the button is not created and m_arrived stays null, so callers of
    // arrivedButton must check it.
    if (m_order.status == CustomerOrderStatus::toOrder || m_order.status == CustomerOrderStatus::ordered) {
        m_arrived = new QPushButton(u"Segna arrivato"_s, this);
        m_arrived->setObjectName(u"orderCardArrived"_s);
        m_arrived->setIcon(korvanIcon(KorvanIcon::inventory, QColor(0xFF009688)));
        connect(m_arrived, &QPushButton::clicked, this, [this] {
            if (m_actions.markArrived)
                m_actions.markArrived(m_order);
        });
        column->addWidget(m_arrived, 0, Qt::AlignRight);
    }
}

QString CustomerOrderCard::text() const
{
    // Collects the labels at any depth, including the chips in the nested containers. The status
    // pill and the "Segna arrivato" button are not labels, so their words are missing from the
    // result.
    QStringList texts;
    for (const QLabel *label : findChildren<QLabel *>())
        texts.append(label->text());
    return texts.join(u'\n');
}

void CustomerOrderCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // Opening happens on release, and only with the left button and the pointer still over the
    // card, so a press can be called off by dragging away. Clicks on the buttons are handled by
    // those buttons and do not open the order.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_actions.open)
        m_actions.open(m_order);
}

} // namespace korvan

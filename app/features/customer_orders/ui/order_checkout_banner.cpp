/*
 * Builds the checkout summary once in the constructor and refills it through present() for each
 * order. CheckoutFigures::of merges what is typed in the form with the stored order, and present()
 * turns the result into wording, colours and visibility. The buttons change nothing themselves:
 * each click calls one of the callbacks given at construction, except copying the code, which the
 * banner does alone. Title, customer and contact button stay blank until the first present().
 */
#include "features/customer_orders/ui/order_checkout_banner.h"

#include "core/enums_and_consts/contact_preference.h"
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/utils/italian_format.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The banner's own hue while the order waits at the counter; once delivered it takes the theme's success green.
const QColor kTeal(0xFF009688);

// The text is fixed to white, so the fill first goes through fillUnderWhiteText. name() yields the
// colour as #rrggbb, the form the style sheet takes.
QString filledButtonStyle(const QColor &fill)
{
    return u"QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 8px 12px;"
           " font-weight: bold; }"_s.arg(fillUnderWhiteText(fill).name());
}

// Builds a heading above a value and hands both labels back through the reference parameters, so
// the caller can fill them later. The returned box belongs to `parent`, and the labels belong to
// the box.
QWidget *tile(QWidget *parent, const QString &heading, QLabel *&headingLabel, QLabel *&value)
{
    auto *box = new QWidget(parent);
    box->setMinimumWidth(200);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 12, 0);
    headingLabel = new PlainLabel(heading, box);
    headingLabel->setStyleSheet(u"font-size: 11px; font-weight: bold; color: %1;"_s.arg(
        KorvanThemeContext::of(parent).roles().mutedText.name()));
    headingLabel->setWordWrap(true);
    value = new PlainLabel(box);
    value->setStyleSheet(u"font-size: 16px; font-weight: bold;"_s);
    value->setWordWrap(true);
    column->addWidget(headingLabel);
    column->addWidget(value);
    return box;
}

} // namespace

// An amount of 0 counts as not typed, and so does a code of blanks only. With a stored price of
// 120, a typed price of 0 and a typed deposit of 30, the figures are 120 and 30, and 90 remains to
// be paid.
CheckoutFigures CheckoutFigures::of(const CustomerOrderModel &order, double typedPrice, double typedDeposit,
                                    const QString &typedCode)
{
    const QString code = typedCode.trimmed();
    return {.price = typedPrice > 0 ? typedPrice : order.price,
            .deposit = typedDeposit > 0 ? typedDeposit : order.deposit,
            .code = code.isEmpty() ? order.externalCode : code};
}

// The four callbacks must all be set, since calling an empty std::function throws. Qt's parent
// ownership deletes the widgets along with the banner.
OrderCheckoutBanner::OrderCheckoutBanner(CheckoutBannerActions actions, QWidget *parent)
    : QFrame(parent), m_actions(std::move(actions))
{
    // present() selects the frame by this name in its style sheet, so the two must stay the same.
    setObjectName(u"orderCheckoutBanner"_s);
    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_titleIcon = new PlainLabel(this);
    m_titleIcon->setObjectName(u"checkoutBannerIcon"_s);
    top->addWidget(m_titleIcon);
    m_title = new PlainLabel(this);
    m_title->setObjectName(u"checkoutBannerTitle"_s);
    m_title->setWordWrap(true);
    m_label = new QPushButton(u"Etichetta QR"_s, this);
    m_label->setObjectName(u"checkoutLabelButton"_s);
    setButtonTextIcon(*m_label, KorvanIcon::qrCodeScanner);
    connect(m_label, &QPushButton::clicked, this, [this] { m_actions.printLabel(); });
    top->addWidget(m_title, 1);
    top->addWidget(m_label);
    column->addLayout(top);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    // The tiles flow onto further lines when the banner is narrow; the minimum width set in tile()
    // decides how many fit side by side.
    auto *tiles = new QWidget(this);
    auto *flow = new FlowLayout(tiles, 12);
    // The customer and code headings are fixed, so their labels are not kept; the amount's heading
    // is a member because present() rewords it.
    QLabel *customerHeading = nullptr;
    flow->addWidget(tile(tiles, u"CLIENTE"_s, customerHeading, m_customer));
    QLabel *codeHeading = nullptr;
    QWidget *codeTile = tile(tiles, u"CODICE DA BATTERE IN CASSA"_s, codeHeading, m_codeValue);
    m_codeValue->setObjectName(u"checkoutCode"_s);
    m_copy = new QToolButton(codeTile);
    m_copy->setObjectName(u"checkoutCopyCode"_s);
    m_copy->setToolTip(u"Copia codice cassa"_s);
    m_copy->setAutoRaise(true);
    setThemedIcon(*m_copy, KorvanIcon::contentCopy,
                  [](const KorvanThemeContext &theme) { return theme.secondaryText(); });
    connect(m_copy, &QToolButton::clicked, this, [this] {
        // Reads the label as shown, so the button may be visible only while the label holds a real
        // code; present() hides it while the label carries the placeholder.
        const QString code = m_codeValue->text();
        QApplication::clipboard()->setText(code);
        SnackBar::show(this, u"Codice \"%1\" copiato!"_s.arg(code), kTeal, std::chrono::seconds(2));
    });
    // Goes into the code tile's own column, below the value, so it stays with the code when the
    // tiles wrap.
    codeTile->layout()->addWidget(m_copy);
    flow->addWidget(codeTile);
    flow->addWidget(tile(tiles, QString(), m_amountHeading, m_amountValue));
    m_amountHeading->setObjectName(u"checkoutAmountHeading"_s);
    m_amountValue->setObjectName(u"checkoutAmountValue"_s);
    column->addWidget(tiles);

    // One container for the three hand-over buttons lets present() hide them together. The label
    // button sits in the top row instead and remains available for a delivered order.
    m_buttons = new QWidget(this);
    // The hand-over buttons wrap on a narrow window rather than widen the form past it.
    auto *row = new FlowLayout(m_buttons, 8);
    row->setContentsMargins(0, 0, 0, 0);
    m_deliver = new QPushButton(u"Consegna al Cliente"_s, m_buttons);
    m_deliver->setObjectName(u"checkoutDeliver"_s);
    m_deliver->setIcon(korvanIcon(KorvanIcon::check, Qt::white));
    m_deliver->setStyleSheet(filledButtonStyle(KorvanThemeContext::of(this).roles().success));
    connect(m_deliver, &QPushButton::clicked, this, [this] { m_actions.deliver(); });
    m_contact = new QPushButton(m_buttons);
    m_contact->setObjectName(u"checkoutContact"_s);
    connect(m_contact, &QPushButton::clicked, this, [this] { m_actions.contact(); });
    m_cancel = new QPushButton(u"Annulla Ordine"_s, m_buttons);
    m_cancel->setObjectName(u"checkoutCancelOrder"_s);
    m_cancel->setIcon(korvanIcon(KorvanIcon::close, Qt::white));
    m_cancel->setStyleSheet(filledButtonStyle(KorvanThemeContext::of(this).theme().scheme.error));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_actions.cancelOrder(); });
    row->addWidget(m_deliver);
    row->addWidget(m_contact);
    row->addWidget(m_cancel);
    column->addWidget(m_buttons);
}

// Sets every text, colour and visibility that depends on the order again on each call, so nothing
// of a previous order remains and the form can call it after each edit.
void OrderCheckoutBanner::present(const CustomerOrderModel &order, const CheckoutFigures &figures)
{
    const bool delivered = order.status == CustomerOrderStatus::delivered;
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    const QColor hue = delivered ? theme.roles().success : readableHue(kTeal, this);
    // The selector limits background and border to the banner itself; plain declarations would
    // also reach its children, and the labels and the divider are frames too.
    setStyleSheet(u"QFrame#orderCheckoutBanner { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
        styleSheetColour(theme.roles().tint(hue)), hue.name()));
    m_title->setText(delivered ? u"ORDINE GIÀ CONSEGNATO AL CLIENTE"_s : u"RIEPILOGO CASSA & CONSEGNA AL CLIENTE"_s);
    m_title->setStyleSheet(u"font-weight: bold; color: %1;"_s.arg(hue.name()));
    m_titleIcon->setPixmap(korvanIconPixmap(delivered ? KorvanIcon::check : KorvanIcon::pointOfSale, 22, hue));
    m_customer->setText(order.customer ? order.customer->name : u"Cliente sconosciuto"_s);
    const bool hasCode = !figures.code.isEmpty();
    m_codeValue->setText(hasCode ? figures.code : u"Non inserito"_s);
    // setStyleSheet replaces the whole earlier sheet, so both cases repeat size and weight, and
    // the muted colour disappears once a code is there.
    m_codeValue->setStyleSheet(
        hasCode ? u"font-size: 16px; font-weight: bold;"_s
                : u"font-size: 16px; font-weight: bold; color: %1;"_s.arg(theme.roles().mutedText.name()));
    m_copy->setVisible(hasCode);
    // With a deposit the heading shows the sum behind the amount: a price of 100 and a deposit of
    // 30 appear in the heading, and 70 appears below it.
    m_amountHeading->setText(figures.deposit > 0 ? u"DA INCASSARE (Prezzo %1 - Acconto %2)"_s.arg(
                                                       formatEuro(figures.price), formatEuro(figures.deposit))
                                                 : u"PREZZO DA INCASSARE"_s);
    // The price, not the remainder, decides whether there is an amount to show. A price of 50 with
    // a deposit of 60 shows a remainder of 0, while a price of 0 shows the wording for a missing
    // price.
    m_amountValue->setText(figures.price > 0 ? formatEuro(figures.remaining()) : u"Prezzo non impostato"_s);
    m_buttons->setVisible(!delivered);
    const ContactPreferenceInfo &channel = contactPreferenceInfo(order.contactPreference);
    // Once the customer has been notified the same button offers to contact them again; the
    // channel's short label follows in brackets.
    m_contact->setText((order.customerNotified ? u"Ricontatta ("_s : u"Avvisa Cliente ("_s) + channel.shortLabel +
                       u")"_s);
    m_contact->setIcon(QIcon(buildContactPreferenceIcon(order.contactPreference, 18, buttonTextColour(theme))));
    // present() only ever shows the banner; hiding it for orders that need none is left to its
    // owner.
    setVisible(true);
}

} // namespace korvan

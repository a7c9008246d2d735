/*
 * Runs the dialog in which an order is marked as arrived: a form for code and price, then a page
 * telling how the customer's notice went. The constructor builds both pages once, and from then on
 * render() redraws them from the cubit's state at each change signal. User input goes the other
 * way: confirm(), the notice switch and the retry button call the cubit and read nothing back,
 * because the outcome returns as a new state. The step in that state decides which page shows,
 * which controls are enabled and whether the dialog may be dismissed.
 */
#include "features/customer_orders/ui/mark_order_arrived_sheet.h"

#include "core/blocs/launch.h"
#include "core/di/service_locator.h"
#include "core/enums_and_consts/contact_preference.h"
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/time/clock.h"
#include "core/utils/amount_parser.h"
#include "core/utils/italian_format.h"
#include "core/widgets/busy_icon_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "features/customer_orders/blocs/mark_order_arrived_cubit.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/notices/order_notice_sender.h"
#include "features/customer_orders/ui/order_screen_services.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Positions in the stacked widget. The constructor inserts the pages in this order, and render()
// and showsOutcome() rely on the same numbers.
constexpr int kEditingPage = 0;
constexpr int kCompletedPage = 1;

// A missing customer and a blank name both give the fallback. Trimming serves the test alone: a
// name of "  " yields the fallback, while " X " comes back with its spaces.
QString customerNameOr(const CustomerOrderModel &order, const QString &fallback)
{
    return order.customer && !order.customer->name.trimmed().isEmpty() ? order.customer->name : fallback;
}

// Takes a label already made, so that the summary's MarkupLabel gets the same name and wrapping as
// the plain ones built by the overload below.
QLabel *boxLabel(QLabel *label, const QString &objectName)
{
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

QLabel *boxLabel(QWidget *parent, const QString &objectName)
{
    return boxLabel(new PlainLabel(parent), objectName);
}

// The sheet's own hue: its header, its done mark and the confirm button.
const QColor kTeal(0xFF009688);
constexpr int kHeaderIcon = 26;

QLabel *iconLabel(QWidget *parent, const QString &objectName, KorvanIcon icon, const QColor &colour)
{
    auto *label = new PlainLabel(parent);
    label->setObjectName(objectName);
    setIconPixmap(*label, icon, kHeaderIcon, colour);
    return label;
}

// A box in a status colour: that colour's tint of the theme in force behind its text, and its outline.
QString panelStyle(const KorvanThemeContext &theme, const QColor &colour)
{
    // The rule is tied to the object name because QLabel is itself a QFrame: a bare QFrame
    // selector would draw the border around the labels inside the box too. Renaming the frame in
    // buildCompleted() would silently drop this style.
    return u"QFrame#arrivalOutcome { background: %1; border: 1px solid %2; border-radius: 10px; }"_s.arg(
        styleSheetColour(theme.roles().tint(colour)), colour.name());
}

QString errorTextStyle(const KorvanThemeContext &theme)
{
    return u"color: %1;"_s.arg(theme.theme().scheme.error.name());
}

} // namespace

// Both pages must exist before the first render(), which writes to widgets of either one without
// checking them, the notice switch excepted. The cubit is a member initialiser because
// buildEditing() already reads its order.
MarkOrderArrivedSheet::MarkOrderArrivedSheet(std::shared_ptr<MarkOrderArrivedCubit> cubit, PrintLabel printLabel,
                                             QWidget *parent)
    : QDialog(parent), m_cubit(std::move(cubit)), m_printLabel(std::move(printLabel))
{
    setObjectName(u"markOrderArrivedSheet"_s);
    setMaximumWidth(540);
    setMinimumWidth(420);
    QVBoxLayout *column = buildDialogFrame(*this, u"Segna ordine come Arrivato"_s);
    m_pages = new QStackedWidget(this);
    m_pages->insertWidget(kEditingPage, buildEditing());
    m_pages->insertWidget(kCompletedPage, buildCompleted());
    column->addWidget(m_pages);
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    // The connection hears later changes only, so the initial state is drawn by hand.
    render();
}

MarkOrderArrivedSheet::~MarkOrderArrivedSheet()
{
    // Only the sheet's own updates end with it: an arrival still on its way is stored and notified all the same.
    m_cubit->close();
}

void MarkOrderArrivedSheet::reject()
{
    // Returning without calling the base leaves the dialog open. "Chiudi" goes through accept(),
    // which this check does not cover, so renderOutcome() disables that button during a retry.
    const MarkOrderArrivedStep step = m_cubit->state().step;
    if (step == MarkOrderArrivedStep::submitting || step == MarkOrderArrivedStep::retryingNotification)
        return;
    QDialog::reject();
}

bool MarkOrderArrivedSheet::showsOutcome() const
{
    // Reads the page on display rather than the cubit's step, so the answer is that of the last
    // render().
    return m_pages->currentIndex() == kCompletedPage;
}

// Reads the order once, while the dialog is being constructed: heading, prefilled fields and
// notice text are not refreshed by later states. m_switch stays null when the notice is not
// automatic, and users of it must check for that.
QWidget *MarkOrderArrivedSheet::buildEditing()
{
    const CustomerOrderModel &order = m_cubit->state().order;
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    QString heading = customerNameOr(order, u"Cliente"_s) + u" • "_s + order.productDescription;
    // A quantity of 3 ends the heading with " ×3"; 1 or less adds nothing.
    if (order.quantity >= 2)
        heading += u" ×"_s + QString::number(order.quantity);
    auto *header = new QHBoxLayout;
    header->addWidget(iconLabel(page, u"arrivalHeaderIcon"_s, KorvanIcon::inventory, readableHue(kTeal, this)), 0,
                      Qt::AlignTop);
    auto *subtitle = boxLabel(page, u"arrivalHeading"_s);
    subtitle->setText(heading);
    // Room for two lines of text and 4 pixels more: with a line spacing of 17 the limit is 38, and
    // a longer heading is cut off there.
    subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 4);
    header->addWidget(subtitle, 1);
    column->addLayout(header);

    column->addWidget(new PlainLabel(u"Codice Cassa / Articolo"_s, page));
    m_code = new QLineEdit(order.externalCode, page);
    m_code->setObjectName(u"arrivalCode"_s);
    m_code->setPlaceholderText(u"Es. COD-12345"_s);
    m_code->addAction(korvanIcon(KorvanIcon::qrCodeScanner, theme.secondaryText()), QLineEdit::LeadingPosition);
    // textEdited fires for the user's typing and not for setText(), so the upper-casing does not
    // call itself again. setText() moves the cursor to the end, hence the saved position: typing x
    // in the middle of "ABCD" gives "ABXCD" with the cursor put back at 3 instead of 5.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int cursor = m_code->cursorPosition();
        m_code->setText(text.toUpper());
        m_code->setCursorPosition(cursor);
    });
    column->addWidget(m_code);

    column->addWidget(new PlainLabel(u"Prezzo di vendita (€)"_s, page));
    // A price of 0 leaves the field empty so that the placeholder shows; 12.5 is prefilled as
    // "12.50". The text is given to the constructor, before textChanged is connected, so the
    // handler does not run while the labels it uses are still null.
    m_price = new QLineEdit(order.price > 0 ? QString::number(order.price, 'f', 2) : QString(), page);
    m_price->setObjectName(u"arrivalPrice"_s);
    m_price->setPlaceholderText(u"0.00"_s);
    m_price->addAction(korvanIcon(KorvanIcon::euro, theme.secondaryText()), QLineEdit::LeadingPosition);
    // Limits the characters, not the form: a minus sign cannot be typed, but "1,2,3" can. Whether
    // the text is an amount is decided by parseAmount() in confirm().
    m_price->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.,]*"_s), m_price));
    // Each change of the text withdraws the error left by confirm() and recalculates the balance.
    // m_summary is created further down, so nothing may change the price text before then.
    connect(m_price, &QLineEdit::textChanged, this, [this] {
        m_priceError->hide();
        renderSummary();
    });
    column->addWidget(m_price);
    m_priceError = boxLabel(page, u"arrivalPriceError"_s);
    m_priceError->setStyleSheet(errorTextStyle(theme) + u" font-size: 12px;"_s);
    m_priceError->hide();
    column->addWidget(m_priceError);

    // The amounts in the program's own lines, the settled one in colour.
    m_summary = boxLabel(new MarkupLabel(page), u"arrivalSummary"_s);
    column->addWidget(m_summary);

    const ContactPreferenceInfo &channel = contactPreferenceInfo(order.contactPreference);
    const QString destination = order.effectiveContactDestination();
    m_noticeText = boxLabel(page, u"arrivalNoticeText"_s);
    // The switch exists only for orders whose notice the cubit sends by itself; the others get a
    // text saying that the customer must be told by hand.
    if (MarkOrderArrivedCubit::sendsAutomatically(order)) {
        m_switch = new QCheckBox(
            channel.isEmail ? u"Invia avviso Email al cliente"_s : u"Invia avviso WhatsApp al cliente"_s, page);
        m_switch->setObjectName(u"arrivalNoticeSwitch"_s);
        m_switch->setIcon(QIcon(buildContactPreferenceIcon(order.contactPreference, 18)));
        // toggled also fires when render() sets the box, and then hands the cubit the value its
        // state already holds. Setting a box to the value it has emits nothing, so the exchange
        // between box and state comes to rest.
        connect(m_switch, &QCheckBox::toggled, this, [this](bool on) { m_cubit->toggleSendAutoNotification(on); });
        column->addWidget(m_switch);
        if (destination.isEmpty()) {
            m_noticeText->setText(channel.isEmail ? u"Attenzione: indirizzo email mancante"_s
                                                  : u"Attenzione: numero di telefono mancante"_s);
            m_noticeText->setStyleSheet(errorTextStyle(theme));
        } else {
            m_noticeText->setText(u"Destinatario: "_s + destination);
        }
    } else {
        // The destination goes in brackets after the channel's label, and the brackets disappear
        // with it when it is empty.
        m_noticeText->setText(u"Preferenza cliente: "_s + channel.longLabel +
                              (destination.isEmpty() ? QString() : u" ("_s + destination + u")"_s) +
                              u". L'avviso andrà effettuato manualmente."_s);
    }
    column->addWidget(m_noticeText);

    m_error = boxLabel(page, u"arrivalError"_s);
    // The error's own red on its tint, deepened (or lightened) where that tint brings the two too close.
    const QColor errorTint = theme.roles().tint(theme.theme().scheme.error);
    // The text colour is chosen against the tint laid over the surface, the background the eye
    // actually meets, rather than against the tint alone.
    m_error->setStyleSheet(u"color: %1; background: %2; border-radius: 8px; padding: 8px;"_s.arg(
        readableOn(theme.theme().scheme.error, composedOver(errorTint, theme.surface()), 4.5).name(),
        styleSheetColour(errorTint)));
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(u"Annulla"_s, page);
    m_cancel->setObjectName(u"arrivalCancel"_s);
    // reject() is virtual, so naming the base method here still reaches the override and its check
    // of the step.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_confirm = new QPushButton(u"Conferma Arrivo"_s, page);
    m_confirm->setObjectName(u"arrivalConfirm"_s);
    m_confirm->setIcon(korvanIcon(KorvanIcon::check, Qt::white));
    // Enter in either field then presses this button, and has no effect while render() keeps it
    // disabled during saving.
    m_confirm->setDefault(true);
    // The text is always white, so it is the teal fill that is adjusted to suit it, not the text.
    // The grey rule applies while the button is disabled for saving.
    m_confirm->setStyleSheet(u"QPushButton { background: %1; color: white; font-weight: bold; border-radius: 8px;"
                             " padding: 10px; } QPushButton:disabled { background: rgba(128, 128, 128, 120); }"_s.arg(
                                 fillUnderWhiteText(kTeal).name()));
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_confirm, 2);
    column->addLayout(buttons);
    return page;
}

// Builds the page without any result in it: texts, icon and colours come from renderOutcome() once
// the arrival is stored. It is built up front so that its widgets are there whenever the step
// changes.
QWidget *MarkOrderArrivedSheet::buildCompleted()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    header->addWidget(iconLabel(page, u"arrivalDoneIcon"_s, KorvanIcon::check, readableHue(kTeal, this)));
    auto *title = new PlainLabel(u"Ordine segnato come Arrivato!"_s, page);
    title->setObjectName(u"arrivalDoneTitle"_s);
    title->setStyleSheet(u"font-weight: bold; font-size: 16px;"_s);
    header->addWidget(title, 1);
    column->addLayout(header);
    m_doneDetails = boxLabel(page, u"arrivalDoneDetails"_s);
    column->addWidget(m_doneDetails);

    // Has to be a QFrame with this very name, since the selector in panelStyle() matches on both.
    auto *outcome = new QFrame(page);
    outcome->setObjectName(u"arrivalOutcome"_s);
    m_outcome = outcome;
    auto *panel = new QVBoxLayout(outcome);
    auto *outcomeHeader = new QHBoxLayout;
    m_outcomeIcon = new PlainLabel(outcome);
    m_outcomeIcon->setObjectName(u"arrivalOutcomeIcon"_s);
    outcomeHeader->addWidget(m_outcomeIcon, 0, Qt::AlignTop);
    m_outcomeTitle = boxLabel(outcome, u"arrivalOutcomeTitle"_s);
    m_outcomeTitle->setStyleSheet(u"font-weight: bold;"_s);
    outcomeHeader->addWidget(m_outcomeTitle, 1);
    m_outcomeText = boxLabel(outcome, u"arrivalOutcomeText"_s);
    panel->addLayout(outcomeHeader);
    panel->addWidget(m_outcomeText);
    m_retry = new QPushButton(u"Riprova invio"_s, outcome);
    m_retry->setObjectName(u"arrivalRetry"_s);
    m_retry->setIcon(korvanIcon(KorvanIcon::refresh, KorvanThemeContext::of(this).theme().scheme.error));
    // A retry is reported through the state like the first attempt: render() shows it in progress
    // and then its result.
    connect(m_retry, &QPushButton::clicked, this, [this] { launch(m_cubit->retryNotification()); });
    panel->addWidget(m_retry, 0, Qt::AlignRight);
    column->addWidget(outcome);

    m_print = new QPushButton(u"Stampa Etichetta QR"_s, page);
    m_print->setObjectName(u"arrivalPrint"_s);
    m_print->setIcon(korvanIcon(KorvanIcon::print, palette().color(QPalette::ButtonText)));
    connect(m_print, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws. The order is read
        // at the click, so the label is printed from the cubit's current order and not from the
        // one the sheet was opened with.
        if (m_printLabel)
            m_printLabel(this, m_cubit->state().order);
    });
    column->addWidget(m_print);
    m_close = new QPushButton(u"Chiudi"_s, page);
    m_close->setObjectName(u"arrivalClose"_s);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(m_close);
    return page;
}

void MarkOrderArrivedSheet::confirm()
{
    const QString typed = m_price->text().trimmed();
    // A blank field is settled before parseAmount() is asked and counts as a price of 0, so an
    // arrival can be confirmed without one. Only text that is present but unreadable leads to the
    // refusal below.
    const std::optional<double> price = typed.isEmpty() ? std::optional(0.0) : parseAmount(typed);
    // An unreadable price is refused rather than stored as 0; the text stays for correcting.
    if (!price) {
        m_priceError->setText(invalidAmountMessage());
        m_priceError->show();
        return;
    }
    // The code is passed exactly as it stands in the field, whereas the price was trimmed first.
    // Progress and failure come back through render().
    launch(m_cubit->confirmArrival(m_code->text(), *price));
}

// Sets everything that varies from the state alone, so it can run at any change without knowing
// what came before.
void MarkOrderArrivedSheet::render()
{
    const MarkOrderArrivedState &state = m_cubit->state();
    // A retry counts as completed: the arrival is already stored, and the outcome page has to stay
    // up while the notice is sent again.
    const bool completed =
        state.step == MarkOrderArrivedStep::completed || state.step == MarkOrderArrivedStep::retryingNotification;
    m_pages->setCurrentIndex(completed ? kCompletedPage : kEditingPage);
    setWindowTitle(completed ? u"Ordine segnato come Arrivato!"_s : u"Segna ordine come Arrivato"_s);
    const bool submitting = state.step == MarkOrderArrivedStep::submitting;
    // The fields are locked along with the buttons, so what is on screen stays what was submitted
    // and a second confirmation cannot start meanwhile.
    for (QWidget *control : std::initializer_list<QWidget *>{m_code, m_price, m_cancel, m_confirm})
        control->setEnabled(!submitting);
    if (m_switch) {
        m_switch->setEnabled(!submitting);
        m_switch->setChecked(state.sendAutoNotification);
    }
    m_confirm->setText(submitting ? u"Salvataggio..."_s : u"Conferma Arrivo"_s);
    setButtonIconBusy(m_confirm, submitting);
    m_error->setVisible(state.errorMessage.has_value());
    m_error->setText(state.errorMessage.value_or(QString()));
    renderSummary();
    if (completed)
        renderOutcome();
}

// Works from the price being typed, not the stored one, so the balance follows each keystroke;
// unreadable text counts as 0. With a deposit of 20, a price of 50 leaves 30 to pay, a price of 20
// or less reads "Già saldato", and an empty price shows the deposit alone. With neither amount the
// label is hidden.
void MarkOrderArrivedSheet::renderSummary()
{
    const double deposit = m_cubit->state().order.deposit;
    const double price = parseAmount(m_price->text()).value_or(0);
    QStringList markupLines;
    // The label interprets markup, so formatted amounts are escaped before they join the span and
    // the line breaks.
    if (deposit > 0)
        markupLines.append(u"Acconto: "_s + formatEuro(deposit).toHtmlEscaped());
    if (price > 0)
        markupLines.append(price - deposit > 0 ? u"Residuo al ritiro: "_s + formatEuro(price - deposit).toHtmlEscaped()
                                               : u"<span style=\"color:%1\">Già saldato</span>"_s.arg(
                                                     KorvanThemeContext::of(this).roles().success.name()));
    m_summary->setVisible(!markupLines.isEmpty());
    m_summary->setText(markupLines.join(u"<br>"_s));
}

// Fills the outcome page for one of three cases: no result, where staff are reminded to tell the
// customer; a notice sent; a notice failed. Each case sets the visibility of the text and the
// retry button itself, because the same widgets may have shown another case before, as when a
// retry succeeds.
void MarkOrderArrivedSheet::renderOutcome()
{
    const MarkOrderArrivedState &state = m_cubit->state();
    const CustomerOrderModel &order = state.order;
    QStringList details;
    if (!order.externalCode.isEmpty())
        details.append(u"Cod. Cassa: "_s + order.externalCode);
    if (order.price > 0)
        details.append(u"Prezzo: "_s + formatEuro(order.price));
    m_doneDetails->setText(details.join(u" • "_s));
    m_doneDetails->setVisible(!details.isEmpty());

    const ContactPreferenceInfo &channel = contactPreferenceInfo(order.contactPreference);
    const bool retrying = state.step == MarkOrderArrivedStep::retryingNotification;
    const std::optional<OrderNotificationResult> &result = state.notificationResult;
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    QColor colour;
    // Starting value for the failure case, the one branch that does not choose an icon.
    KorvanIcon icon = KorvanIcon::error;
    if (!result) {
        colour = theme.roles().warning;
        icon = KorvanIcon::notifications;
        const QString destination = order.effectiveContactDestination();
        m_outcomeTitle->setText(u"Ricordati di avvisare il cliente ("_s + channel.longLabel +
                                (destination.isEmpty() ? QString() : u": "_s + destination) + u")."_s);
        m_outcomeText->hide();
        m_retry->hide();
    } else if (result->success) {
        colour = theme.roles().success;
        icon = channel.isEmail ? KorvanIcon::markEmailRead : KorvanIcon::markChatRead;
        const QString label = orderNotificationChannelLabel(result->channel);
        m_outcomeTitle->setText(u"Avviso "_s + label + u" inviato con successo"_s);
        m_outcomeText->setText(u"Cliente avvisato su "_s + result->destination + u"."_s);
        m_outcomeText->show();
        m_retry->hide();
    } else {
        colour = theme.theme().scheme.error;
        m_outcomeTitle->setText(result->isNumberNotOnWhatsApp()
                                    ? u"Numero non registrato su WhatsApp"_s
                                    : u"Avviso "_s + orderNotificationChannelLabel(result->channel) +
                                          u" non riuscito"_s);
        // The reason reported with the result comes first, or a general sentence when there is
        // none; the second line follows in both cases.
        m_outcomeText->setText(
            result->error.value_or(u"Impossibile inviare l'avviso al cliente."_s) +
            u"\nL'ordine rimane segnato \"Da avvisare\" così puoi contattare il cliente manualmente."_s);
        m_outcomeText->show();
        m_retry->show();
    }
    m_outcome->setStyleSheet(panelStyle(theme, colour));
    setIconPixmap(*m_outcomeIcon, icon, 22, colour);
    // The sending text is seen only while the state still holds the failed result, since the other
    // two cases hide this button.
    m_retry->setText(retrying ? u"Invio in corso..."_s : u"Riprova invio"_s);
    setButtonIconBusy(m_retry, retrying);
    // The label needs an order that has an id. During a retry both printing and closing wait, in
    // line with the refusal in reject().
    m_print->setEnabled(!retrying && order.id.has_value());
    m_close->setEnabled(!retrying);
}

// Takes the repository, the notice sender and the print callback from the registry at each
// opening, with a cubit of its own for each sheet. Nothing is returned, so the caller does not
// learn here whether the arrival was confirmed.
void showMarkOrderArrivedSheet(QWidget *context, const CustomerOrderModel &order)
{
    auto cubit = std::make_shared<MarkOrderArrivedCubit>(sl().get<CustomerOrdersRepository>(),
                                                         sl().get<OrderNoticeSender>(), Clock::system(), order);
    OwnedDialog<MarkOrderArrivedSheet> sheet(cubit, orderScreenServicesFromRegistry().printLabel, context);
    sheet.run();
}

} // namespace korvan

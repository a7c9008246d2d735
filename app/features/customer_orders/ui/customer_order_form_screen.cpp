/*
 * Builds and runs the customer order form: a scrolling page of three cards (request, management,
 * files) above a bar of save buttons, with a spinner in its place while the first order loads. The
 * order lives in the cubit; clicks change it there, and the changed signal leads back here, where
 * rebuildChangedParts remakes the parts whose data differ from the last shown state, render sets
 * the rest, and react gets the earlier state. Text fields work differently: they are bound through
 * m_fields and keep what is typed until a save, so render reads price, deposit and code from the
 * fields themselves.
 */
#include "features/customer_orders/ui/customer_order_form_screen.h"

#include "core/blocs/launch.h"
#include "core/enums_and_consts/contact_preference.h"
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/utils/amount_parser.h"
#include "core/utils/italian_format.h"
#include "core/widgets/busy_icon_button.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/shared_forms/contact_preference_section.h"
#include "features/attachments/attachments.h"
#include "features/customer_orders/ui/order_checkout_banner.h"
#include "features/customer_orders/ui/order_status_look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// These must match the positions at which the constructor inserts the pages into m_pages, since
// render picks a page by number.
constexpr int kBusyPage = 0;
constexpr int kFormPage = 1;
// Compared with "greater than": a 920 pixel wide screen still has one column, a 921 pixel one has
// two.
constexpr int kTwoColumnWidth = 920;
// Compared with "less than": at 479 pixels the side margins drop to 0, at 480 they are 16.
constexpr int kNarrowWidth = 480;

// Base hues of the cards. card() passes them through readableOnAnySurface before drawing, while
// the print and add-tag icons take kManagementColour as it is.
const QColor kRequestColour(0xFF3F51B5);
const QColor kManagementColour(0xFF009688);
const QColor kFilesColour(0xFF795548);

// A card: coloured icon and bold title, an optional element at the title's right, a divider, the content.
QFrame *card(QWidget *parent, const QString &objectName, KorvanIcon icon, const QColor &swatch, const QString &title,
             QWidget *trailing, QVBoxLayout *&content)
{
    const QColor colour = readableOnAnySurface(swatch);
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    // The #name selector keeps the border to this frame. A bare QFrame rule would cascade to the
    // frames inside, the divider among them, and draw a box round each.
    frame->setStyleSheet(
        u"QFrame#%1 { border: 1px solid rgba(128, 128, 128, 70); border-radius: 12px; }"_s.arg(objectName));
    // A card is as tall as its content; the taller column leaves room under the other.
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Handed back through the reference parameter, so the caller's widgets land below the title
    // row and the divider that are added here first.
    content = new QVBoxLayout(frame);
    content->setContentsMargins(16, 12, 16, 16);
    auto *top = new QHBoxLayout;
    auto *iconLabel = new PlainLabel(frame);
    iconLabel->setPixmap(korvanIconPixmap(icon, 22, colour));
    auto *titleLabel = new PlainLabel(title, frame);
    titleLabel->setStyleSheet(u"font-weight: bold; font-size: 15px; color: %1;"_s.arg(colour.name()));
    titleLabel->setWordWrap(true);
    top->addWidget(iconLabel);
    top->addWidget(titleLabel, 1);
    // Joining the layout gives the trailing widget the frame as its parent. That is why m_dateChip
    // can be made before the card it belongs to exists.
    if (trailing)
        top->addWidget(trailing);
    content->addLayout(top);
    auto *divider = new QFrame(frame);
    divider->setFrameShape(QFrame::HLine);
    content->addWidget(divider);
    return frame;
}

// A returned text is the error to show, nullopt means the field passes. Blank passes because both
// amounts are optional, and a typed 0 passes too: the test is whether parseAmount gave a value,
// not whether the value differs from zero.
FieldValidator amountValidator()
{
    return [](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty() || parseAmount(text))
            return std::nullopt;
        return invalidAmountMessage();
    };
}

// The typed amount when readable; none for an empty or unreadable text, which keeps the order's value.
std::optional<double> typedAmount(const KorvanTextField *field)
{
    // A blank field gives 0.0 and an unreadable one gives nullopt. render turns both into 0 with
    // value_or(0) when it works out the banner's figures.
    return field->text().trimmed().isEmpty() ? std::optional(0.0) : parseAmount(field->text());
}

// 12.5 becomes "12.50", with a point whatever the system's locale, as QString::number uses the C
// locale. Zero and negative amounts become an empty text.
QString twoDecimals(double amount)
{
    return amount > 0 ? QString::number(amount, 'f', 2) : QString();
}

// An amount field shows a positive amount with two decimals and nothing for none; an empty field is no
// amount, and an unreadable one leaves the order's amount as it is.
FieldText<double> amountText()
{
    // show and read agree on zero: 0 shows as an empty field, and an empty field reads back as 0.
    // So clearing a field that showed 20.00 hands over 0, whereas nullopt for unreadable text
    // hands over nothing.
    return {
        .show = [](const double &amount) { return twoDecimals(amount); },
        .read = [](const QString &text) { return text.trimmed().isEmpty() ? std::optional(0.0) : parseAmount(text); }};
}

// Carries the customer's own numbers and email. The alternative number typed for this order is a
// separate value, which rebuildContactSection passes as alternativeContact.
std::optional<ContactPreferenceCustomer> sectionCustomer(const CustomerOrderModel &order)
{
    if (!order.customer)
        return std::nullopt;
    return ContactPreferenceCustomer{.phoneNumber = order.customer->phoneNumber,
                                     .alternativePhoneNumber = order.customer->alternativePhoneNumber,
                                     .email = order.customer->email};
}

} // namespace

// order and orderId are only passed on to initForm near the end; up to that point the widgets are
// built from the state the cubit already has. Every widget must exist before the changed signal is
// connected, because the handler uses them without checking.
CustomerOrderFormScreen::CustomerOrderFormScreen(std::shared_ptr<CustomerOrderFormCubit> cubit, Services services,
                                                 std::optional<CustomerOrderModel> order,
                                                 std::optional<QString> orderId, std::function<void()> leave,
                                                 QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_services(std::move(services)), m_leave(std::move(leave))
{
    setObjectName(u"customerOrderFormScreen"_s);
    // The changed handler compares each new state with this copy, so it has to hold a state before
    // the first signal comes.
    m_shown = m_cubit->state();
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_bar = new PageAppBar(
        u"Nuovo Ordine Cliente"_s, [this] { m_leave(); }, this);
    m_printAction = m_bar->addIconAction(u"orderPrintAction"_s, u"Stampa Etichetta QR"_s,
                                         korvanIcon(KorvanIcon::qrCodeScanner, kManagementColour));
    connect(m_printAction, &QToolButton::clicked, this, [this] { printLabel(); });
    m_deleteAction =
        m_bar->addIconAction(u"orderDeleteAction"_s, u"Elimina ordine"_s,
                             korvanIcon(KorvanIcon::trash, KorvanThemeContext::of(this).theme().scheme.error));
    connect(m_deleteAction, &QToolButton::clicked, this, [this] { confirmDelete(); });
    page->addWidget(m_bar);

    auto *stack = new QWidget(this);
    m_pages = new QStackedLayout(stack);
    m_pages->insertWidget(kBusyPage, centredProgressSpinner(40, stack));
    auto *scroll = new QScrollArea(stack);
    scroll->setObjectName(u"orderFormScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget(scroll);
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(16, 16, 16, 24);
    m_body = new QWidget(holder);
    // The body has the only stretch factor and takes the width up to the maximum set in
    // arrangeCards. Past that maximum, the two empty stretches share what is left and keep the
    // body in the middle.
    centre->addStretch(0);
    centre->addWidget(m_body, 1);
    centre->addStretch(0);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_meta = new PlainLabel(m_body);
    m_meta->setObjectName(u"orderMetaLine"_s);
    m_meta->setWordWrap(true);
    m_meta->setStyleSheet(u"font-size: 12px; color: gray;"_s);
    column->addWidget(m_meta);
    // Deliver and cancel pass the new status to submitSave as part of a save, whereas the status
    // chips merely set it on the cubit and leave the saving to the user.
    m_banner = new OrderCheckoutBanner({.printLabel = [this] { printLabel(); },
                                        .deliver = [this] { submitSave(true, CustomerOrderStatus::delivered); },
                                        .contact = [this] { launchCustomerContact(); },
                                        .cancelOrder = [this] { submitSave(true, CustomerOrderStatus::cancelled); }},
                                       m_body);
    column->addWidget(m_banner);
    // Both columns stay empty here. arrangeCards fills them, since which card goes where depends
    // on the window's width.
    m_columns = new QHBoxLayout;
    m_columns->setSpacing(16);
    m_left = new QVBoxLayout;
    m_left->setSpacing(16);
    m_right = new QVBoxLayout;
    m_right->setSpacing(16);
    m_columns->addLayout(m_left, 1);
    m_columns->addLayout(m_right, 1);
    column->addLayout(m_columns);
    column->addStretch(1);
    // The fields take the order once it is there and hand what is typed over when it is saved.
    m_fields = std::make_unique<RecordFormBuilder<CustomerOrderModel>>(m_cubit->form(), *m_body, FieldSync::onSave);
    // The card builders bind their inputs through m_fields, so it must be made before them.
    m_requestCard = buildRequestCard(m_body);
    m_managementCard = buildManagementCard(m_body);
    m_filesFrame = buildFilesCard(m_body);
    scroll->setWidget(holder);
    m_pages->insertWidget(kFormPage, scroll);
    page->addWidget(stack, 1);
    page->addWidget(buildBottomBar());
    // The first call places the cards, which until now are in no column. Later calls come from
    // resizeEvent.
    arrangeCards();

    connect(m_cubit.get(), &StateHolder::changed, this, [this] {
        // The earlier state is copied before m_shown is overwritten; otherwise rebuildChangedParts
        // and react would compare the new state with itself and find no change.
        const CustomerOrderFormState previous = m_shown;
        m_shown = m_cubit->state();
        rebuildChangedParts(previous);
        render();
        react(previous);
    });
    // The store calls are optional. Without them render works with an empty list and hides the
    // store choice.
    if (m_services.order.loadStores)
        m_services.order.loadStores();
    launch(m_cubit->initForm(std::move(order), std::move(orderId)));
    // initForm may already have reached ready when launch returns, and the order's alternative
    // number is then shown at once. showAlternativeNumber does its work a single time, so calling
    // it again changes nothing.
    if (m_cubit->state().status == CustomerOrderFormStatus::ready)
        showAlternativeNumber();
    m_shown = m_cubit->state();
    // Opens the gate in renderOnceBuilt: from here on, typing in the price, deposit or code field
    // refreshes the screen.
    m_built = true;
    // rebuildChangedParts makes chips only when tags differ between two states. Tags that are
    // there from the start need this explicit first pass.
    rebuildTagChips();
    render();
}

// Guards the fields' onChanged while the screen is being put together. The deposit field, for one,
// is made before the price and code fields and the bottom bar, all of which render uses unchecked.
void CustomerOrderFormScreen::renderOnceBuilt()
{
    if (m_built)
        render();
}

// The member pointer says which amount of the order the field is bound to, so deposit and price
// share one set of rules. Each change of the text renders again, because the checkout banner
// counts with what is typed.
KorvanTextField *CustomerOrderFormScreen::amountField(double CustomerOrderModel::*member, const QString &label,
                                                      const QString &objectName, QBoxLayout *into)
{
    KorvanTextField *field = m_fields->textOf(member, amountText(),
                                              {.label = label,
                                               .keyboardType = KeyboardType::number,
                                               .onChanged = [this](const QString &) { renderOnceBuilt(); },
                                               .validator = amountValidator()},
                                              into);
    field->setObjectName(objectName);
    return field;
}

QWidget *CustomerOrderFormScreen::buildRequestCard(QWidget *parent)
{
    m_dateChip = new QPushButton(parent);
    m_dateChip->setObjectName(u"orderDateChip"_s);
    setButtonTextIcon(*m_dateChip, KorvanIcon::calendar);
    connect(m_dateChip, &QPushButton::clicked, this, [this] { pickDate(); });
    QVBoxLayout *content = nullptr;
    QFrame *frame = card(parent, u"orderRequestCard"_s, KorvanIcon::person, kRequestColour, u"Richiesta Cliente"_s,
                         m_dateChip, content);

    m_storeLabel = new PlainLabel(u"Punto Vendita di Ritiro"_s, frame);
    m_store = new QComboBox(frame);
    m_store->setObjectName(u"orderStoreChoice"_s);
    // activated comes from the user's choice alone, unlike currentIndexChanged, so the
    // setCurrentIndex in render does not write back to the order.
    connect(m_store, &QComboBox::activated, this, [this](int index) {
        // Id and name are changed in one edit, so no signal can show the new store's id beside the
        // old store's name.
        m_cubit->edit([this, index](CustomerOrderModel &order) {
            order.storeId = m_store->itemData(index).toString();
            order.storeDisplayName = m_store->itemText(index);
        });
    });
    content->addWidget(m_storeLabel);
    content->addWidget(m_store);

    m_customer = new SharedCustomerSection(
        m_services.customers, m_cubit->state().order.customer,
        [this](const CustomerModel &customer) {
            const QString theirs = customer.alternativePhoneNumber.trimmed();
            if (alternativeText().trimmed().isEmpty() && !theirs.isEmpty())
                m_alternativeText = theirs;
            else
                m_alternativeText = alternativeText();
            m_cubit->updateCustomer(customer);
        },
        frame);
    content->addWidget(m_customer);

    auto *productRow = new QHBoxLayout;
    content->addLayout(productRow);
    m_product = m_fields->text(&CustomerOrderModel::productDescription,
                               {.label = u"Prodotto richiesto *"_s,
                                .validator = requiredValidator(u"Inserisci cosa desidera ordinare il cliente"_s),
                                .hint = u"Es. Cover MagSafe iPhone 16 Pro Nera..."_s},
                               productRow);
    m_product->setObjectName(u"orderProductField"_s);
    productRow->setStretchFactor(m_product, 1);
    m_less = new QToolButton(frame);
    m_less->setObjectName(u"orderQuantityLess"_s);
    m_less->setToolTip(u"Riduci quantità"_s);
    m_less->setText(u"−"_s);
    // Nothing here stops at 1. The lower limit is kept by render, which enables this button from 2
    // upwards: a click at 2 gives 1, and the button is then off.
    connect(m_less, &QToolButton::clicked, this,
            [this] { m_cubit->set(&CustomerOrderModel::quantity, m_cubit->state().order.quantity - 1); });
    m_quantity = new PlainLabel(frame);
    m_quantity->setObjectName(u"orderQuantity"_s);
    m_quantity->setStyleSheet(u"font-weight: bold; font-size: 16px; padding: 0 6px;"_s);
    m_more = new QToolButton(frame);
    m_more->setObjectName(u"orderQuantityMore"_s);
    m_more->setToolTip(u"Aumenta quantità"_s);
    m_more->setText(u"+"_s);
    connect(m_more, &QToolButton::clicked, this,
            [this] { m_cubit->set(&CustomerOrderModel::quantity, m_cubit->state().order.quantity + 1); });
    for (QToolButton *step : {m_less, m_more})
        step->setStyleSheet(u"QToolButton { color: palette(window-text); font-weight: bold; font-size: 16px;"
                            " border: 1px solid rgba(128, 128, 128, 120); border-radius: 6px; padding: 2px 10px; }"_s);
    productRow->addWidget(m_less, 0, Qt::AlignBottom);
    productRow->addWidget(m_quantity, 0, Qt::AlignBottom);
    productRow->addWidget(m_more, 0, Qt::AlignBottom);

    // The contact section gets a layout of its own, so that each remade section lands in the same
    // place between the product row and the deposit.
    m_contactSlot = new QVBoxLayout;
    content->addLayout(m_contactSlot);
    rebuildContactSection();

    m_deposit = amountField(&CustomerOrderModel::deposit, u"Acconto lasciato dal cliente (€) - opzionale"_s,
                            u"orderDepositField"_s, content);
    m_notes = m_fields->text(&CustomerOrderModel::notes,
                             {.label = u"Note / Dettagli aggiuntivi (colore, link, modello...)"_s,
                              .keyboardType = KeyboardType::multiline,
                              .minLines = 3,
                              .maxLines = 10},
                             content);
    m_notes->setObjectName(u"orderNotesField"_s);
    return frame;
}

QWidget *CustomerOrderFormScreen::buildManagementCard(QWidget *parent)
{
    QVBoxLayout *content = nullptr;
    QFrame *frame = card(parent, u"orderManagementCard"_s, KorvanIcon::inventory, kManagementColour,
                         u"Gestione Ordine, Etichette & Cassa"_s, nullptr, content);
    content->addWidget(new PlainLabel(u"Stato Lavorazione"_s, frame));
    auto *chips = new QWidget(frame);
    auto *chipFlow = new FlowLayout(chips, 6);
    for (const CustomerOrderStatus status : kCustomerOrderStatuses) {
        auto *chip = new QPushButton(customerOrderStatusLabel(status), chips);
        chip->setObjectName(u"orderStatusChip_"_s + customerOrderStatusValue(status));
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this,
                [this, status] { m_cubit->set(&CustomerOrderModel::status, status); });
        chipFlow->addWidget(chip);
        // Kept as pairs, so render can restyle each chip for its status and statusChip can find
        // one.
        m_statusChips.emplace_back(status, chip);
    }
    content->addWidget(chips);

    content->addWidget(new PlainLabel(u"Etichette (con autocompletamento)"_s, frame));
    auto *tagRow = new QHBoxLayout;
    m_tagField = new QLineEdit(frame);
    m_tagField->setObjectName(u"orderTagField"_s);
    m_tagField->setPlaceholderText(u"Scrivi un'etichetta (es. Amazon, Fornitore, Urgente) e premi Invio..."_s);
    // rebuildTagChips casts this model back to QStringListModel to replace its list, so another
    // kind of model here needs a change there too.
    auto *completer = new QCompleter(new QStringListModel(m_tagField), m_tagField);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches anywhere in the tag, and together with the setting above in either case: typing
    // "ZON" offers "Amazon".
    completer->setFilterMode(Qt::MatchContains);
    m_tagField->setCompleter(completer);
    connect(completer, qOverload<const QString &>(&QCompleter::activated), this, [this](const QString &tag) {
        m_cubit->addTag(tag);
        // The completer also writes the chosen tag into the field when it is activated. Queuing
        // the clear lets it run after that; a direct call could leave the tag standing in the
        // field.
        QMetaObject::invokeMethod(m_tagField, &QLineEdit::clear, Qt::QueuedConnection);
    });
    connect(m_tagField, &QLineEdit::returnPressed, this, [this] { addTypedTag(true); });
    auto *addTag = new QToolButton(frame);
    addTag->setObjectName(u"orderAddTag"_s);
    addTag->setToolTip(u"Aggiungi etichetta"_s);
    addTag->setIcon(korvanIcon(KorvanIcon::add, kManagementColour));
    connect(addTag, &QToolButton::clicked, this, [this] { addTypedTag(false); });
    tagRow->addWidget(m_tagField, 1);
    tagRow->addWidget(addTag);
    content->addLayout(tagRow);
    m_tagChips = new QWidget(frame);
    m_tagFlow = new FlowLayout(m_tagChips, 6);
    content->addWidget(m_tagChips);

    auto *codeRow = new QHBoxLayout;
    content->addLayout(codeRow);
    // The code is shown by the checkout banner, so typing it has to render again just as the
    // amounts do.
    m_code = m_fields->text(&CustomerOrderModel::externalCode,
                            {.label = u"Codice Esterno (Cassa)"_s,
                             .onChanged = [this](const QString &) { renderOnceBuilt(); },
                             .hint = u"Codice articolo..."_s},
                            codeRow);
    m_code->setObjectName(u"orderCodeField"_s);
    m_price = amountField(&CustomerOrderModel::price, u"Prezzo Vendita (€)"_s, u"orderPriceField"_s, codeRow);
    codeRow->setStretchFactor(m_code, 1);
    codeRow->setStretchFactor(m_price, 1);

    m_noticeBox = new QFrame(frame);
    m_noticeBox->setObjectName(u"orderNoticeBox"_s);
    auto *notice = new QVBoxLayout(m_noticeBox);
    m_notified = new QCheckBox(u"Cliente avvisato dell'arrivo"_s, m_noticeBox);
    m_notified->setObjectName(u"orderNotifiedSwitch"_s);
    // Only the user's click writes: a refused write puts the switch back through the holder's state.
    connect(m_notified, &QCheckBox::clicked, this, [this](bool on) { launch(m_cubit->markCustomerNotified(on)); });
    m_notifiedText = new PlainLabel(m_noticeBox);
    m_notifiedText->setObjectName(u"orderNotifiedText"_s);
    // "Non ancora avvisato (WhatsApp Principale)" is wider than a phone-wide card: it takes a second line.
    m_notifiedText->setWordWrap(true);
    m_contactNow = new QPushButton(m_noticeBox);
    m_contactNow->setObjectName(u"orderContactNow"_s);
    connect(m_contactNow, &QPushButton::clicked, this, [this] { launchCustomerContact(); });
    notice->addWidget(m_notified);
    notice->addWidget(m_notifiedText);
    notice->addWidget(m_contactNow, 0, Qt::AlignLeft);
    content->addWidget(m_noticeBox);
    return frame;
}

QWidget *CustomerOrderFormScreen::buildFilesCard(QWidget *parent)
{
    QVBoxLayout *content = nullptr;
    QFrame *frame = card(parent, u"orderFilesCard"_s, KorvanIcon::photoCamera, kFilesColour, u"Foto e Allegati"_s,
                         nullptr, content);
    // Without a files service the card keeps its title and stays empty, and m_filesCard is left
    // unset.
    if (!m_services.files)
        return frame;
    m_filesCard = new SharedAttachmentsSection(filesInputs(), m_services.files, m_services.attachments, frame);
    content->addWidget(m_filesCard);
    return frame;
}

// A snapshot of the order at the time of the call, so a later change of id or customer needs a
// fresh one. A new order has no id to attach files to; onQuickSave gives the section a way to have
// the order saved first.
AttachmentsSectionInputs CustomerOrderFormScreen::filesInputs()
{
    const CustomerOrderModel &order = m_cubit->state().order;
    return {.parentId = order.id,
            .label = order.customer ? order.customer->name : u"Nuovo Ordine"_s,
            .onQuickSave = [this] { return saveForFiles(); },
            .customerId = order.customerId};
}

QWidget *CustomerOrderFormScreen::buildBottomBar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(u"orderBottomBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 12);
    // All three buttons are made up front. render shows the create button for a new order and the
    // other two for a stored one, so switching after a save needs no rebuilding.
    m_create = new QPushButton(u"Crea Ordine Cliente"_s, bar);
    m_create->setObjectName(u"orderCreateButton"_s);
    connect(m_create, &QPushButton::clicked, this, [this] { submitSave(true); });
    m_save = new QPushButton(u"Salva modifiche"_s, bar);
    m_save->setObjectName(u"orderSaveButton"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { submitSave(false); });
    m_saveClose = new QPushButton(u"Salva e Chiudi"_s, bar);
    m_saveClose->setObjectName(u"orderSaveCloseButton"_s);
    connect(m_saveClose, &QPushButton::clicked, this, [this] { submitSave(true); });
    // White on the status colour, as the words are.
    for (QPushButton *filled : {m_create, m_saveClose})
        filled->setIcon(korvanIcon(KorvanIcon::check, Qt::white));
    // Hidden buttons take no room: the create button fills the row alone, while for a stored order
    // the stretch factors 1 and 2 give "Salva e Chiudi" twice the share of "Salva modifiche".
    row->addWidget(m_create, 1);
    row->addWidget(m_save, 1);
    row->addWidget(m_saveClose, 2);
    return bar;
}

// Chips exist for the statuses in kCustomerOrderStatuses; for a status outside that list the
// result is null and the caller must check.
QPushButton *CustomerOrderFormScreen::statusChip(CustomerOrderStatus status) const
{
    for (const auto &[chipStatus, chip] : m_statusChips)
        if (chipStatus == status)
            return chip;
    return nullptr;
}

void CustomerOrderFormScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeCards();
}

// Widths and margins are set on every call, but cards move only on the first call or when the
// width crosses kTwoColumnWidth. At 400 pixels there is one column without side margins, at 800
// one column of at most 760, at 1000 two columns within a maximum of 1240.
void CustomerOrderFormScreen::arrangeCards()
{
    const bool wide = width() > kTwoColumnWidth;
    m_body->setMaximumWidth(wide ? 1240 : 760);
    // A phone-narrow window keeps its room for the fields rather than for the margins.
    const int margin = width() < kNarrowWidth ? 0 : 16;
    const int outer = width() < kNarrowWidth ? 0 : 16;
    m_body->parentWidget()->layout()->setContentsMargins(outer, margin, outer, 24);
    for (QWidget *cardWidget : {m_requestCard, m_managementCard, m_filesFrame})
        cardWidget->layout()->setContentsMargins(margin, 12, margin, 16);
    // The indexOf test is what lets the first call through: wide may equal the initial
    // m_twoColumns while the cards are still in no column.
    if (wide == m_twoColumns && m_requestCard->parentWidget() && m_left->indexOf(m_requestCard) >= 0)
        return;
    m_twoColumns = wide;
    // removeWidget ignores a widget that the layout does not hold, so both columns can be asked
    // without tracking where a card was. It takes the card out of the layout but does not delete
    // it.
    for (QWidget *cardWidget : {m_requestCard, m_managementCard, m_filesFrame}) {
        m_left->removeWidget(cardWidget);
        m_right->removeWidget(cardWidget);
    }
    // One column takes the whole width; the empty second one takes none.
    m_columns->setStretch(1, wide ? 1 : 0);
    // The request card comes first in either arrangement. With two columns the files go below it
    // and management stands alone at the right; with one column management comes second and the
    // files last.
    m_left->addWidget(m_requestCard);
    if (wide) {
        m_left->addWidget(m_filesFrame);
        m_right->addWidget(m_managementCard);
        m_left->addStretch(0);
    } else {
        m_left->addWidget(m_managementCard);
        m_left->addWidget(m_filesFrame);
    }
}

// Replaces the whole section, as its customer and channel are given at construction. The text in
// the live field is read first, because it goes away with the old section.
void CustomerOrderFormScreen::rebuildContactSection()
{
    m_alternativeText = alternativeText();
    if (m_contact) {
        // deleteLater is needed because this can run inside the old section's own onChanged: the
        // choice sets the preference, the cubit signals, and rebuildChangedParts ends up here.
        // Hiding it keeps two sections from showing until the event loop deletes it.
        m_contact->hide();
        m_contact->deleteLater();
    }
    const CustomerOrderModel &order = m_cubit->state().order;
    // On the first call buildRequestCard has not returned, so m_requestCard is not assigned yet
    // and m_body stands in as parent. Adding the section to the slot then moves it into the card.
    m_contact = new ContactPreferenceSection(
        {.selected = order.contactPreference,
         .onChanged =
             [this](ContactPreference preference) { m_cubit->set(&CustomerOrderModel::contactPreference, preference); },
         .customer = sectionCustomer(order),
         .alternativeContact = m_alternativeText},
        m_requestCard ? m_requestCard : m_body);
    m_contactSlot->addWidget(m_contact);
}

// Remaking a section throws away its widgets and with them the keyboard focus, so it happens only
// when the data it shows differ. A change of quantity or status, for example, leaves the contact
// section and the tag chips alone.
void CustomerOrderFormScreen::rebuildChangedParts(const CustomerOrderFormState &previous)
{
    const CustomerOrderFormState &state = m_cubit->state();
    if (state.order.customer != previous.order.customer)
        m_customer->setSelectedCustomer(state.order.customer);
    if (state.order.customer != previous.order.customer ||
        state.order.contactPreference != previous.order.contactPreference)
        rebuildContactSection();
    // The available tags count as well, since the completer's suggestions are worked out together
    // with the chips.
    if (state.order.tags != previous.order.tags || state.availableTags != previous.availableTags)
        rebuildTagChips();
}

void CustomerOrderFormScreen::rebuildTagChips()
{
    // takeAt hands over the layout item but not the chip, which belongs to m_tagChips, so the two
    // are disposed of separately. The chip must go through deleteLater: its own click may have
    // removed the tag that led here.
    while (QLayoutItem *item = m_tagFlow->takeAt(0)) {
        if (QWidget *chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    const CustomerOrderModel &order = m_cubit->state().order;
    for (const QString &tag : order.tags) {
        auto *chip = new QPushButton(plainButtonText(u"#"_s + tag), m_tagChips);
        chip->setObjectName(u"orderTagChip"_s);
        chip->setToolTip(u"Rimuovi"_s);
        chip->setIcon(korvanIcon(KorvanIcon::close, palette().color(QPalette::ButtonText), 14));
        // The tag is captured by value. The loop's reference points into the cubit's order, whose
        // tags change while the button lives on.
        connect(chip, &QPushButton::clicked, this, [this, tag] { m_cubit->removeTag(tag); });
        m_tagFlow->addWidget(chip);
    }
    m_tagChips->setVisible(!order.tags.isEmpty());
    QStringList suggestions;
    // Tags the order already has are not offered again, whatever their case: with "amazon" on the
    // order, "Amazon" is left out.
    for (const QString &tag : m_cubit->state().availableTags)
        if (!order.tags.contains(tag, Qt::CaseInsensitive))
            suggestions.append(tag);
    static_cast<QStringListModel *>(m_tagField->completer()->model())->setStringList(suggestions);
}

// The live field wins, as it may hold text typed since the last rebuild. The remembered text
// serves when there is no section yet or the section has no such field.
QString CustomerOrderFormScreen::alternativeText() const
{
    return m_contact && m_contact->alternativeField() ? m_contact->alternativeField()->text() : m_alternativeText;
}

void CustomerOrderFormScreen::showAlternativeNumber()
{
    // The alternative number lives in the contact section, which is made again whenever the customer or
    // the channel changes: it takes the order's number once, the first time the order is there.
    if (m_orderShown)
        return;
    // render reads this flag as well: once it is set, a later loading state keeps the form in view
    // instead of going back to the spinner.
    m_orderShown = true;
    const CustomerOrderModel &order = m_cubit->state().order;
    if (order.alternativePhoneNumber) {
        // Remembered and also put into the field, because the section may have been built before
        // the order arrived, and may have no field for the number at the moment.
        m_alternativeText = *order.alternativePhoneNumber;
        if (m_contact && m_contact->alternativeField())
            m_contact->alternativeField()->setText(m_alternativeText);
    }
}

// Sets the widgets from the cubit's state and the typed texts without changing the order, so it
// can run as often as needed: after each signal and after each change in the amounts or the code.
void CustomerOrderFormScreen::render()
{
    const CustomerOrderFormState &state = m_cubit->state();
    const CustomerOrderModel &order = state.order;
    // An id that is present but empty counts as not stored, just like a missing one.
    const bool stored = order.id && !order.id->isEmpty();
    m_bar->setTitle(stored ? u"Dettaglio Ordine Cliente"_s : u"Nuovo Ordine Cliente"_s);
    m_printAction->setVisible(stored);
    m_deleteAction->setVisible(stored);
    m_pages->setCurrentIndex(state.status == CustomerOrderFormStatus::loading && !m_orderShown ? kBusyPage : kFormPage);
    QStringList meta;
    // The change date and the author depend on the creation date: without it the line is empty and
    // hidden, even if the others are set.
    if (order.createdAt) {
        meta.append(u"Creato: "_s + formatDateTime(*order.createdAt));
        if (order.updatedAt)
            meta.append(u"Ultima modifica: "_s + formatDateTime(*order.updatedAt));
        if (order.createdByName && !order.createdByName->isEmpty())
            meta.append(u"Inserito da: "_s + *order.createdByName);
    }
    m_meta->setText(meta.join(u"   "_s));
    m_meta->setVisible(!meta.isEmpty());

    const bool atTill = order.status == CustomerOrderStatus::arrived || order.status == CustomerOrderStatus::delivered;
    // The figures use the typed price, deposit and code because the order gets those at a save.
    // With a price of 50 typed over a stored 40, the banner already counts with 50.
    if (stored && atTill)
        m_banner->present(order, CheckoutFigures::of(order, typedAmount(m_price).value_or(0),
                                                     typedAmount(m_deposit).value_or(0), m_code->text()));
    else
        m_banner->hide();

    m_dateChip->setText(formatDate(order.orderDate.date()));
    const std::vector<StoreModel> stores =
        m_services.order.stores ? m_services.order.stores() : std::vector<StoreModel>{};
    // With no store or a single one there is nothing to choose, so the label and the list
    // disappear.
    const bool choosesStore = stores.size() > 1;
    m_storeLabel->setVisible(choosesStore);
    m_store->setVisible(choosesStore);
    if (choosesStore) {
        if (m_store->count() != int(stores.size())) {
            m_store->clear();
            for (const StoreModel &store : stores)
                m_store->addItem(store.name, store.id.value_or(QString()));
        }
        // Index -1 leaves the list without a selection. It covers an order without a store and
        // also one whose store is not in the list, as findData returns -1 for an unknown id.
        m_store->setCurrentIndex(order.storeId ? m_store->findData(*order.storeId) : -1);
    }
    m_quantity->setText(QString::number(order.quantity));
    m_less->setEnabled(order.quantity >= 2);

    for (const auto &[status, chip] : m_statusChips) {
        const bool selected = status == order.status;
        // setChecked does not emit clicked, so showing the status here does not set it on the
        // cubit again.
        chip->setChecked(selected);
        // Outlined until chosen, so that the status's hue stands on the page and not on a button's fill; white on
        // the chosen chip's own.
        chip->setIcon(korvanIcon(orderStatusIcon(status),
                                 selected ? QColor(Qt::white) : readableHue(orderStatusColour(status), this)));
        chip->setStyleSheet(selected
                                ? u"QPushButton { color: white; background: %1; border-radius: 14px; padding: 4px 10px;"
                                  " font-weight: bold; }"_s.arg(fillUnderWhiteText(orderStatusColour(status)).name())
                                : u"QPushButton { background: transparent; color: palette(text);"
                                  " border: 1px solid rgba(128, 128, 128, 90); border-radius: 14px;"
                                  " padding: 4px 10px; }"_s);
    }

    const ContactPreferenceInfo &channel = contactPreferenceInfo(order.contactPreference);
    {
        // setChecked emits toggled when the value changes. Blocking the signals for this scope
        // means that showing the stored value cannot pass for a choice by the user.
        const QSignalBlocker quiet(m_notified);
        m_notified->setChecked(order.customerNotified);
    }
    const KorvanRoleColours &roles = KorvanThemeContext::of(this).roles();
    m_noticeBox->setStyleSheet(
        order.customerNotified
            ? u"QFrame#orderNoticeBox { background: %1; border-radius: 10px; }"_s.arg(
                  styleSheetColour(roles.tint(roles.success)))
            : u"QFrame#orderNoticeBox { border: 1px solid rgba(128, 128, 128, 70); border-radius: 10px; }"_s);
    m_notifiedText->setText(order.customerNotified && order.customerNotifiedAt
                                ? u"Avvisato il "_s + formatDateTime(*order.customerNotifiedAt)
                                : u"Non ancora avvisato ("_s + channel.longLabel + u")"_s);
    // With no customer on the order there is nobody to contact, so the button is hidden.
    m_contactNow->setVisible(order.customer.has_value());
    m_contactNow->setText(u"Contatta ora su "_s + channel.shortLabel);
    // Its mark is drawn in the words' colour: the channel's own hue can be the button's.
    m_contactNow->setIcon(
        QIcon(buildContactPreferenceIcon(order.contactPreference, 18, buttonTextColour(KorvanThemeContext::of(this)))));

    m_create->setVisible(!stored);
    m_save->setVisible(stored);
    m_saveClose->setVisible(stored);
    const bool saving = state.status == CustomerOrderFormStatus::saving;
    // The files' quick save is a save too: a second one now would insert the order twice.
    const bool busy = saving || m_quickSaving;
    m_save->setEnabled(!busy);
    // The filled button is the main one for the case at hand, and it alone shows the busy sign.
    // Its background follows the order's status, so choosing another status chip recolours it.
    QPushButton *filled = stored ? m_saveClose : m_create;
    // The grey needs its own :disabled rule, since the plain QPushButton rule applies in every
    // state and would leave a disabled button looking active.
    filled->setStyleSheet(u"QPushButton { background: %1; color: white; font-weight: bold; border-radius: 8px;"
                          " padding: 10px; } QPushButton:disabled { background: rgba(128, 128, 128, 120); }"_s.arg(
                              fillUnderWhiteText(orderStatusColour(order.status)).name()));
    setButtonIconBusy(filled, busy);
}

} // namespace korvan

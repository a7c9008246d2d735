#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/time/manual_clock.h"
#include "core/utils/amount_parser.h"
#include "core/utils/italian_format.h"
#include "core/utils/url_launcher.h"
#include "core/widgets/busy_icon_button.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/snack_bar.h"
#include "features/customer_orders/blocs/mark_order_arrived_cubit.h"
#include "features/customer_orders/notices/order_notice_sender.h"
#include "features/customer_orders/ui/customer_order_form_screen.h"
#include "features/customer_orders/ui/customer_order_list_screen.h"
#include "features/customer_orders/ui/mark_order_arrived_sheet.h"
#include "features/customer_orders/ui/order_card_delegate.h"
#include "features/customer_orders/ui/order_checkout_banner.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/customers/data/customer_repository.h"

#include "loopback_proxy.h"
#include "modal_script.h"
#include "orders_on_stack.h"
#include "shown_icons.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Notes every address, including those it then reports as not opened, so a test can tell a failed
// opening from one that was never tried.
class RecordingLauncher final : public UrlLauncher
{
public:
    bool open(const QUrl &address) override
    {
        opened.append(address);
        return answer;
    }
    QList<QUrl> opened;
    bool answer = true;
};

// The order screens driven headless against the stack: the shop's owner writes through the real
// repositories; the printer and the desktop's link handler are stand-ins that record.
class OrderScreensOnStack : public testing::OrdersOnStack
{
protected:
    // The base goes first because the client, the tenant and the stack used below come from it.
    // The notices get a second client, so signing that one in as somebody else leaves the orders'
    // session untouched.
    void SetUp() override
    {
        OrdersOnStack::SetUp();
        if (noStack())
            return;
        m_customers = std::make_shared<CustomerRepository>(m_client, companySource());
        m_messaging = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password);
        m_notices = std::make_shared<OrderNoticeSender>(std::make_shared<EmailService>(m_messaging),
                                                        std::make_shared<WhatsAppService>(m_messaging));
    }

    OrderScreenServices orderServices()
    {
        // The label callback stores a copy of the order it receives, so tests see exactly what
        // would be printed, typed values included. It captures the fixture, which must outlive any
        // screen given these services.
        return {.printLabel = [this](QWidget *, const CustomerOrderModel &order) { m_printed.push_back(order); },
                .links = m_launcher};
    }

    // Opens the form on a stored order, or on a new one when none is given. The cubit is also kept
    // in m_form, so a test can choose the customer directly instead of going through the picker; a
    // second call replaces it. Each request of the form to be left adds one to m_left.
    std::unique_ptr<CustomerOrderFormScreen> openForm(std::optional<CustomerOrderModel> order = std::nullopt)
    {
        CustomerOrderFormCubit::Sources services{
            .orders = m_orders, .customers = m_customers, .notices = m_notices, .clock = m_clock, .session = [this] {
                return OrderFormSession{m_tenant.companyId, std::nullopt, std::nullopt};
            }};
        m_form = std::make_shared<CustomerOrderFormCubit>(std::move(services), std::nullopt, order);
        CustomerSectionServices customers{
            .customers = std::make_shared<CustomersListCubit>(m_customers, companySource()),
            .newForm = [this] { return std::make_shared<CustomerFormCubit>(m_customers, companySource()); },
            .links = m_launcher};
        const std::optional<QString> id = order ? order->id : std::nullopt;
        auto screen = std::make_unique<CustomerOrderFormScreen>(
            m_form, CustomerOrderFormScreen::Services{.order = orderServices(), .customers = customers}, order, id,
            [this] { ++m_left; });
        screen->resize(1000, 900);
        screen->show();
        return screen;
    }

    // The row is created with name and phone alone, so an e-mail address takes a second write, and
    // the record is then built from the row that write returned. Without an address the first row
    // is used as it is.
    CustomerModel storedCustomer(const QString &name, const QString &phone = {}, const QString &email = {})
    {
        QJsonObject row = addCustomer(*m_client, m_tenant.companyId, name, phone);
        if (!email.isEmpty())
            row = *testing::runTask(m_client->from(u"customers"_s)
                                        .update(QJsonObject{{u"email"_s, email}})
                                        .eq(u"id"_s, row.value(u"id"_s).toString())
                                        .select(u"*"_s)
                                        .single()
                                        .execute())
                       .row();
        return readRecord<CustomerModel>(row);
    }

    CustomerOrderModel storedOrder(const QString &product, CustomerOrderStatus status, const CustomerModel &customer,
                                   ContactPreference preference = ContactPreference::whatsappPrimary)
    {
        // The customer must already be stored, since the order refers to it by id.
        CustomerOrderModel order = draft(product, status);
        order.customerId = customer.id;
        order.contactPreference = preference;
        return stored(order);
    }

    // Asks for all explicitly, so delivered and cancelled orders are counted too and a duplicate
    // cannot hide behind a filter.
    std::vector<CustomerOrderModel> allOrders()
    {
        return testing::runTask(m_orders->fetchOrders({.quickFilter = CustomerOrderQuickFilter::all}));
    }

    // Gives an empty text when no bar is showing, so an empty result stands for "nothing was
    // said".
    static QString snackText(QWidget *context)
    {
        SnackBar *bar = SnackBar::current(context);
        return bar ? bar->text() : QString();
    }

    std::shared_ptr<CustomerRepository> m_customers;
    std::shared_ptr<supabase::Client> m_messaging;
    std::shared_ptr<OrderNoticeSender> m_notices;
    // Time starts at a fixed moment and stands still, so a stored time can be compared for
    // equality.
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 6, 2), QTime(10, 15)));
    std::shared_ptr<RecordingLauncher> m_launcher = std::make_shared<RecordingLauncher>();
    std::shared_ptr<CustomerOrderFormCubit> m_form;
    std::vector<CustomerOrderModel> m_printed;
    int m_left = 0;
};

TEST_F(OrderScreensOnStack, ANewOrderRefusesBadInputWithItsMessagesAndKeepsEveryField)
{
    const auto form = openForm();
    EXPECT_EQ(form->appBar()->title(), u"Nuovo Ordine Cliente"_s);
    // A new order has nothing stored to print, hand over or date, so those parts are hidden and
    // only the create button is offered. The quantity starts at its lowest value, which is why it
    // cannot be reduced.
    EXPECT_FALSE(form->printAction()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->banner()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->metaLine()->isVisibleTo(form.get()));
    EXPECT_TRUE(form->createButton()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->saveButton()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->lessButton()->isEnabled());

    // Two faults at once: no product and an amount with a stray letter. Both fields must report in
    // the same click, and the rejected text must stay for the user to correct.
    form->priceField()->setText(u"12,5x"_s);
    form->depositField()->setText(u"5"_s);
    form->notesField()->setText(u"nera"_s);
    form->createButton()->click();
    EXPECT_EQ(form->productField()->errorText(), u"Inserisci cosa desidera ordinare il cliente"_s);
    EXPECT_EQ(form->priceField()->errorText(), invalidAmountMessage());
    EXPECT_EQ(form->priceField()->text(), u"12,5x"_s);
    EXPECT_EQ(form->notesField()->text(), u"nera"_s);

    form->productField()->setText(u"Cover MagSafe"_s);
    // Italian notation: the dot groups thousands and the comma starts the decimals, so "1.234,5"
    // is stored as 1234.5 further down.
    form->priceField()->setText(u"1.234,5"_s);
    form->createButton()->click();
    // With the fields in order, the missing customer is what stops the save. It has no field error
    // of its own here and is reported in the snack bar.
    EXPECT_TRUE(
        testing::waitUntil([&] { return snackText(form.get()) == u"Seleziona un cliente prima di salvare."_s; }));
    EXPECT_EQ(form->productField()->text(), u"Cover MagSafe"_s);
    EXPECT_EQ(form->priceField()->text(), u"1.234,5"_s);
    // Two refused clicks must have written nothing, or the single order expected at the end would
    // be one of several.
    EXPECT_TRUE(allOrders().empty());

    // Sets the customer on the cubit; the fields typed earlier have to survive this change as
    // well.
    m_form->updateCustomer(storedCustomer(u"anna bianchi"_s, uniqueMobile()));
    form->moreButton()->click();
    EXPECT_EQ(form->quantityLabel()->text(), u"2"_s);
    EXPECT_EQ(testing::iconOf(form->createButton()), KorvanIcon::check);
    EXPECT_FALSE(isButtonIconBusy(*form->createButton()));
    // The label and the spinner are read straight after this click, before events are processed,
    // so the answer cannot have ended the busy state yet.
    form->createButton()->click();
    // The words stay; the spinner turns where the check stood.
    EXPECT_EQ(form->createButton()->text(), u"Crea Ordine Cliente"_s);
    EXPECT_TRUE(isButtonIconBusy(*form->createButton()));
    // The form asks to be left once the order is stored, so reading the orders after this finds
    // the new one.
    ASSERT_TRUE(testing::waitUntil([&] { return m_left == 1; }));
    const std::vector<CustomerOrderModel> orders = allOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders.front().productDescription, u"Cover MagSafe"_s);
    EXPECT_EQ(orders.front().price, 1234.5);
    EXPECT_EQ(orders.front().deposit, 5);
    EXPECT_EQ(orders.front().quantity, 2);
    EXPECT_EQ(orders.front().notes, u"nera"_s);
}

// Marking an order arrived asks whether to print its label: a parcel before the question, the print glyph on
// its button; "Più tardi" prints nothing. The banner's code is copied by an icon of the set.
TEST_F(OrderScreensOnStack, TheArrivalPromptShowsItsParcelAndPrintIcons)
{
    const CustomerOrderModel order =
        storedOrder(u"Custodia"_s, CustomerOrderStatus::ordered, storedCustomer(u"elena viola"_s, uniqueMobile()));
    const auto form = openForm(order);
    // Filled while the dialog is open and checked later, because the dialog and its labels may be
    // gone once it has been answered.
    std::optional<KorvanIcon> titleIcon;
    std::optional<KorvanIcon> printIcon;
    // Has to be in place before the save below, because the dialog appears during it and needs an
    // answer. Rejecting stands for putting the print off.
    testing::ModalScript script({[&](QDialog &dialog) {
        titleIcon = testing::iconOf(dialog.findChild<QLabel *>(u"dialogTitleIcon"_s));
        printIcon = testing::iconOfButton(dialog, u"Stampa Etichetta QR"_s);
        dialog.reject();
    }});
    form->statusChip(CustomerOrderStatus::arrived)->click();
    form->saveButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return script.remaining() == 0; }));
    EXPECT_EQ(titleIcon, KorvanIcon::inventory);
    EXPECT_EQ(printIcon, KorvanIcon::print);
    EXPECT_TRUE(m_printed.empty());
    // The banner belongs to an arrived order, so it appears only after the new status has taken
    // effect in the form.
    ASSERT_TRUE(testing::waitUntil([&] { return form->banner()->isVisibleTo(form.get()); }));
    const auto *copy = form->banner()->findChild<QToolButton *>(u"checkoutCopyCode"_s);
    EXPECT_EQ(testing::iconOf(copy), KorvanIcon::contentCopy);
    EXPECT_TRUE(copy->text().isEmpty());
}

TEST_F(OrderScreensOnStack, AnArrivedOrdersBannerFollowsTheTypedPriceAndHandsTheOrderOver)
{
    const CustomerOrderModel order =
        storedOrder(u"Auricolari"_s, CustomerOrderStatus::arrived, storedCustomer(u"luca neri"_s, uniqueMobile()));
    const auto form = openForm(order);
    EXPECT_EQ(form->appBar()->title(), u"Dettaglio Ordine Cliente"_s);
    ASSERT_TRUE(form->banner()->isVisibleTo(form.get()));
    EXPECT_EQ(form->banner()->amountHeading()->text(), u"PREZZO DA INCASSARE"_s);
    // The draft has no price, and the banner says so instead of showing an amount of zero.
    EXPECT_EQ(form->banner()->amountValue()->text(), u"Prezzo non impostato"_s);

    // Nothing is saved between these steps: the banner works from the text in the fields. With a
    // price of 12.50 and no deposit, the whole 12.50 is due.
    form->priceField()->setText(u"12,5"_s);
    EXPECT_EQ(form->banner()->amountValue()->text(), formatEuro(12.5));
    // The deposit exceeds the price: 12.50 less 20 would be -7.50, and the banner shows 0 instead.
    // The heading now spells out both amounts, so the reader sees where the zero comes from.
    form->depositField()->setText(u"20"_s);
    EXPECT_EQ(form->banner()->amountValue()->text(), formatEuro(0));
    EXPECT_EQ(form->banner()->amountHeading()->text(),
              u"DA INCASSARE (Prezzo %1 - Acconto %2)"_s.arg(formatEuro(12.5), formatEuro(20)));

    // The label must carry the price as typed, although the order was opened without one.
    form->printAction()->click();
    ASSERT_EQ(m_printed.size(), 1u);
    EXPECT_EQ(m_printed.front().price, 12.5);

    // Delivering also closes the form. Waiting for that first means the status read next is the
    // one after the write.
    form->banner()->deliverButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return m_left == 1; }));
    EXPECT_EQ(testing::runTask(m_orders->getOrderById(*order.id))->status, CustomerOrderStatus::delivered);
}

// One way of contacting a customer by hand, with what the form must do about it. The customer's
// details and the handler's answer go in; the link, the notified flag and the refusal text are
// what is expected.
struct ContactCase
{
    // Becomes the last part of the test's name, so it has to be unique and free of spaces and
    // punctuation.
    const char *name;
    ContactPreference preference;
    QString phone;
    QString email;
    bool handlerOpens;
    QString linkStart; // empty: nothing may be opened
    bool notified;
    // What the form says when it opens nothing.
    QString refusal = u"Nessun recapito disponibile per il canale scelto."_s;
};

class ManualContact : public OrderScreensOnStack, public ::testing::WithParamInterface<ContactCase>
{};

TEST_P(ManualContact, OpensTheChannelsLinkAndMarksNotifiedOnlyWhenItOpened)
{
    const ContactCase &c = GetParam();
    const CustomerOrderModel order = storedOrder(u"Cover"_s, CustomerOrderStatus::arrived,
                                                 storedCustomer(u"marta gialli"_s, c.phone, c.email), c.preference);
    // Set before the click, because the form acts on the launcher's answer as soon as it has tried
    // the link.
    m_launcher->answer = c.handlerOpens;
    const auto form = openForm(order);
    form->contactNowButton()->click();
    // A refusal is decided on the customer's details alone, so its message is already there when
    // the click returns and no waiting is needed.
    if (c.linkStart.isEmpty()) {
        EXPECT_TRUE(m_launcher->opened.isEmpty());
        EXPECT_EQ(snackText(form.get()), c.refusal);
    } else {
        ASSERT_EQ(m_launcher->opened.size(), 1);
        // Compared in encoded form, since %20 and %3F are the point of some cases and a decoded
        // address would hide them. Only the start is checked; the rest is message text.
        EXPECT_TRUE(m_launcher->opened.front().toString(QUrl::FullyEncoded).startsWith(c.linkStart))
            << m_launcher->opened.front().toString().toStdString();
    }
    // The stored flag and the switch, once the write's answer has reached the form.
    if (c.notified) {
        // The switch is looked at first, so the stack is asked for the order only once the form
        // itself shows the customer as notified.
        EXPECT_TRUE(testing::waitUntil([&] {
            return form->notifiedSwitch()->isChecked() &&
                   testing::runTask(m_orders->getOrderById(*order.id))->customerNotified;
        }));
    } else {
        // Covers both the refusals and a link the handler did not open: neither the stored flag
        // nor the switch may have moved.
        EXPECT_FALSE(testing::runTask(m_orders->getOrderById(*order.id))->customerNotified);
        EXPECT_FALSE(form->notifiedSwitch()->isChecked());
    }
}

// For WhatsApp the number is reduced to digits with the country prefix: "+39 347 111 2222" loses
// its plus and spaces and gives 393471112222, and "3471112222" gains 39 and gives the same. A call
// link keeps the number as stored, without adding a prefix. In an e-mail address "?" and "=" are
// encoded as %3F and %3D, so the only query is the form's own, while a line break gets the whole
// address refused. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Channels, ManualContact,
    ::testing::Values(
        ContactCase{"WhatsAppWithPlus",
                    ContactPreference::whatsappPrimary,
                    u"+39 347 111 2222"_s,
                    {},
                    true,
                    u"https://wa.me/393471112222?text=Gentile"_s,
                    true},
        ContactCase{"WhatsAppNotOpened",
                    ContactPreference::whatsappPrimary,
                    u"3471112222"_s,
                    {},
                    false,
                    u"https://wa.me/393471112222"_s,
                    false},
        ContactCase{"CallAsStored", ContactPreference::callPrimary, u"347 111 2222"_s, {}, true, u"tel:347"_s, true},
        ContactCase{"EmailEncoded",
                    ContactPreference::email,
                    {},
                    u"anna+ordini@example.it"_s,
                    true,
                    u"mailto:anna+ordini@example.it?subject=Il%20tuo"_s,
                    true},
        // The signs that would begin a query or a fragment stay part of the address, so they add no header.
        ContactCase{"EmailWithQuerySigns",
                    ContactPreference::email,
                    {},
                    u"anna@example.it?cc=x@y.it"_s,
                    true,
                    u"mailto:anna@example.it%3Fcc%3Dx@y.it?subject=Il%20tuo"_s,
                    true},
        ContactCase{"EmailWithALineBreak",
                    ContactPreference::email,
                    {},
                    u"anna@example.it\r\nBcc: x@y.it"_s,
                    true,
                    {},
                    false,
                    u"Indirizzo email non valido"_s},
        ContactCase{"NoPhone", ContactPreference::whatsappPrimary, {}, {}, true, {}, false},
        // A note beside the number would lend it digits of another one; too few digits are no number at all.
        ContactCase{"WhatsAppWithANote",
                    ContactPreference::whatsappPrimary,
                    u"347 111 2222 int. 2"_s,
                    {},
                    true,
                    {},
                    false,
                    u"Numero non valido per WhatsApp"_s},
        ContactCase{"WhatsAppTooShort",
                    ContactPreference::whatsappPrimary,
                    u"347 11"_s,
                    {},
                    true,
                    {},
                    false,
                    u"Numero non valido per WhatsApp"_s}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(OrderScreensOnStack, TheFilesQuickSaveHoldsTheSaveButtonsSoOneOrderIsStored)
{
    const auto form = openForm();
    m_form->updateCustomer(storedCustomer(u"paolo blu"_s, uniqueMobile()));
    form->productField()->setText(u"Caricatore"_s);
    // The task runs up to its first wait as soon as it is called, so the save is already under way
    // when the button is checked on the next line.
    QCoro::Task<std::optional<QString>> quick = form->saveForFiles();
    EXPECT_FALSE(form->createButton()->isEnabled());
    // Calls the save directly, past the disabled button, to show that the form itself turns away a
    // second save during the first. Were it accepted, two new orders would be stored.
    form->submitSave(true);
    const std::optional<QString> id = testing::runTask(std::move(quick));
    ASSERT_TRUE(id.has_value());
    // Gives anything the second save might have queued a chance to run before the orders are
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(allOrders().size(), 1u);
    // A quick save for the files keeps the form open. The form now holds a stored order, so its
    // title changes and the button for saving changes comes back enabled.
    EXPECT_EQ(m_left, 0);
    EXPECT_EQ(form->appBar()->title(), u"Dettaglio Ordine Cliente"_s);
    EXPECT_TRUE(form->saveAndCloseButton()->isEnabled());
    EXPECT_EQ(testing::iconOf(form->saveAndCloseButton()), KorvanIcon::check);
}

TEST_F(OrderScreensOnStack, TheListFiltersByQuickStatusAndSearchAndStartsANewOrder)
{
    // One order for each situation: to be ordered, arrived and cancelled. The list starts on the
    // active filter, which leaves out the cancelled one, hence two rows at first.
    const CustomerModel customer = storedCustomer(u"giorgio rosa"_s, uniqueMobile());
    (void)storedOrder(u"Alfa cover"_s, CustomerOrderStatus::toOrder, customer);
    (void)storedOrder(u"Beta vetro"_s, CustomerOrderStatus::arrived, customer);
    (void)storedOrder(u"Gamma cavo"_s, CustomerOrderStatus::cancelled, customer);
    // No manual clock is passed here, so the search further down waits out its real delay and the
    // row count is polled.
    auto cubit = std::make_shared<CustomerOrderListCubit>(m_orders, companySource());
    int newOrders = 0;
    std::vector<CustomerOrderModel> arrivals;
    // The actions only record what the screen asks for. Their counters are declared before the
    // screen, so they outlive the lambdas that refer to them.
    CustomerOrderListScreen screen(
        cubit, orderServices(),
        {.newOrder = [&](QWidget *) { ++newOrders; },
         .markArrived = [&](QWidget *, const CustomerOrderModel &order) { arrivals.push_back(order); }});
    screen.resize(900, 700);
    screen.show();
    ASSERT_TRUE(testing::waitUntil([&] { return screen.list()->model()->rowCount() == 2; }));
    EXPECT_FALSE(screen.resetButton()->isVisibleTo(&screen));
    const struct
    {
        const char *name;
        KorvanIcon icon;
    } icons[] = {{"refreshOrdersButton", KorvanIcon::refresh},
                 {"orderTagIcon", KorvanIcon::label},
                 {"ordersEmptyIcon", KorvanIcon::inventory},
                 {"newOrderButton", KorvanIcon::shoppingCart}};
    // The widgets are looked up by object name; the name is added to a failure because the same
    // check serves all the rows.
    for (const auto &[name, icon] : icons)
        EXPECT_EQ(testing::iconOf(screen.findChild<QWidget *>(QLatin1String(name))), icon) << name;

    screen.quickFilterChip(CustomerOrderQuickFilter::all)->click();
    ASSERT_TRUE(testing::waitUntil([&] { return screen.list()->model()->rowCount() == 3; }));
    // A different quick filter alone does not count as something to reset; the search term below
    // does.
    EXPECT_FALSE(screen.resetButton()->isVisibleTo(&screen));

    screen.searchField()->setText(u"Beta"_s);
    ASSERT_TRUE(testing::waitUntil([&] { return screen.list()->model()->rowCount() == 1; }));
    EXPECT_TRUE(screen.list()->model()->index(0, 0).data().toString().contains(u"Beta vetro"_s));
    EXPECT_TRUE(screen.resetButton()->isVisibleTo(&screen));

    // Arrived chosen on an awaited order opens the sheet and writes nothing.
    screen.resetButton()->click();
    // Reset has to clear the visible field as well as the filter, or the screen would show a term
    // that is no longer applied. The count of two also shows that the quick filter is back to
    // active.
    EXPECT_TRUE(screen.searchField()->text().isEmpty());
    ASSERT_TRUE(testing::waitUntil([&] { return screen.list()->model()->rowCount() == 2; }));
    // The order stored later stands first, so Beta is row 0 and Alfa row 1. The assertion below
    // guards this before the status is changed.
    const CustomerOrderModel alfa = screen.orderAt(1);
    ASSERT_EQ(alfa.productDescription, u"Alfa cover"_s);
    // Arrival needs the sheet, with its price and its notice, so the screen hands the order to
    // markArrived. The action here only records it, which is why the stored status must still be
    // toOrder.
    screen.changeStatus(alfa, CustomerOrderStatus::arrived);
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(testing::runTask(m_orders->getOrderById(*alfa.id))->status, CustomerOrderStatus::toOrder);

    screen.newOrderButton()->click();
    EXPECT_EQ(newOrders, 1);
}

TEST_F(OrderScreensOnStack, TheDateRangeIsAppliedInOrderAndAListClosedUnderTheDialogSetsNothing)
{
    auto cubit = std::make_shared<CustomerOrderListCubit>(m_orders, companySource());
    // Created with new because the second dialog's script deletes it; on the stack it would be
    // destroyed twice.
    auto *screen = new CustomerOrderListScreen(cubit, orderServices(), {});
    screen->show();
    auto *dateButton = screen->findChild<QPushButton *>(u"ordersDateButton"_s);
    ASSERT_NE(dateButton, nullptr);
    const QDate early(2024, 2, 1);
    const QDate late(2024, 3, 10);
    {
        // The two ends are entered the wrong way round, from 10 March to 1 February. The state
        // must hold them as 1 February to 10 March.
        testing::ModalScript script({[&](QDialog &dialog) {
            dialog.findChild<QDateEdit *>(u"ordersDateFrom"_s)->setDate(late);
            dialog.findChild<QDateEdit *>(u"ordersDateTo"_s)->setDate(early);
            dialog.accept();
        }});
        dateButton->click();
        EXPECT_EQ(script.remaining(), 0u);
    }
    EXPECT_EQ(cubit->state().context.dateRange, std::optional(std::pair(early, late)));

    // Clears the first range, so any range found at the end could only have been set by the second
    // dialog.
    cubit->resetFilters();
    // Deletes the screen while its dialog is open, as when the list is closed underneath. The code
    // after the dialog must notice this and touch neither the screen nor the filters.
    testing::ModalScript closing({[screen](QDialog &) { delete screen; }});
    dateButton->click();
    // Shows that the dialog did open and the deletion ran. From here the screen and its date
    // button are gone, and only the cubit, which the test shares, may be used.
    EXPECT_EQ(closing.remaining(), 0u);
    EXPECT_FALSE(cubit->state().context.dateRange.has_value());
}

// Where the card of `row` has the button for `action`, in the list's drawing area; empty when it has none.
QRect cardButton(const CustomerOrderListScreen &screen, int row, OrderCardAction action)
{
    // The buttons are painted by the delegate and are not widgets, so their places are computed
    // from the row's present rectangle. A result is valid only until the list scrolls, reloads or
    // is resized.
    const QModelIndex index = screen.list()->model()->index(row, 0);
    for (const PaintedButton &button :
         screen.cardDelegate()->buttons(screen.list()->visualRect(index), index, screen.list()))
        if (button.action == int(action))
            return button.rect;
    return {};
}

TEST_F(OrderScreensOnStack, TheCardsButtonsTakeTheirClicksAndTheRestOfTheCardOpensTheOrder)
{
    const CustomerModel customer = storedCustomer(u"elena viola"_s, uniqueMobile());
    (void)storedOrder(u"Vetro temperato per un telefono dal nome molto lungo che va a capo"_s,
                      CustomerOrderStatus::arrived, customer);
    // Stored last, so it takes row 0 and the arrived order row 1; the clicks below rely on this.
    const CustomerOrderModel awaited = storedOrder(u"Custodia"_s, CustomerOrderStatus::toOrder, customer);
    auto cubit = std::make_shared<CustomerOrderListCubit>(m_orders, companySource());
    std::vector<CustomerOrderModel> opened;
    std::vector<CustomerOrderModel> arrivals;
    CustomerOrderListScreen screen(
        cubit, orderServices(),
        {.openOrder = [&](const CustomerOrderModel &order) { opened.push_back(order); },
         .markArrived = [&](QWidget *, const CustomerOrderModel &order) { arrivals.push_back(order); }});
    screen.resize(900, 700);
    screen.show();
    ASSERT_TRUE(testing::waitUntil([&] { return screen.list()->model()->rowCount() == 2; }));
    ASSERT_EQ(screen.orderAt(0).id, awaited.id);
    // The rectangles are in the viewport's coordinates, so the clicks must be sent there and not
    // to the list itself.
    QWidget *surface = screen.list()->viewport();

    // The arrived card has no "Segna arrivato"; the awaited one has it, and its click opens nothing else.
    EXPECT_TRUE(cardButton(screen, 1, OrderCardAction::markArrived).isEmpty());
    QTest::mouseClick(surface, Qt::LeftButton, {}, cardButton(screen, 0, OrderCardAction::markArrived).center());
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals.front().id, awaited.id);
    // Each click on a button must do its own action and nothing more; the check on `opened` below
    // covers both clicks.
    QTest::mouseClick(surface, Qt::LeftButton, {}, cardButton(screen, 0, OrderCardAction::printLabel).center());
    ASSERT_EQ(m_printed.size(), 1u);
    EXPECT_EQ(m_printed.front().id, awaited.id);
    EXPECT_TRUE(opened.empty());

    // The pill's menu writes the chosen status; the list is read again and shows it.
    QTest::mouseClick(surface, Qt::LeftButton, {}, cardButton(screen, 0, OrderCardAction::changeStatus).center());
    // The menu does not block the click that opens it, so it can be found among the list's
    // children and used from here.
    auto *menu = screen.list()->findChild<QMenu *>(u"orderStatusMenu"_s);
    ASSERT_NE(menu, nullptr);
    // The pill offers statuses only. The separate arrival action is in the menu opened from the
    // keyboard, tested below.
    EXPECT_EQ(menu->findChild<QAction *>(u"orderMenuArrived"_s), nullptr);
    menu->findChild<QAction *>(u"statusChoice_ordered"_s)->trigger();
    menu->close();
    // Asks the stack itself, so a status that merely changed on the card would not be enough.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return testing::runTask(m_orders->getOrderById(*awaited.id))->status == CustomerOrderStatus::ordered; }));
    EXPECT_TRUE(opened.empty());

    // Anywhere else on the card opens the order; so does Enter on the current card.
    const QRect second = screen.list()->visualRect(screen.list()->model()->index(1, 0));
    // 40 pixels in from the left edge at half height is on the card but on none of its buttons.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(second.left() + 40, second.center().y()));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back().status, CustomerOrderStatus::arrived);
    screen.list()->setFocus();
    // Enter works on the current card, not on the last one clicked, so it is set to the other row
    // to tell the two apart.
    screen.list()->setCurrentIndex(screen.list()->model()->index(0, 0));
    QTest::keyClick(screen.list(), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back().id, awaited.id);

    // The keys' menu holds the card's other actions too.
    QMenu *actions = screen.openActionsMenu(screen.list()->model()->index(0, 0), QPoint());
    // The order is by now only ordered, not arrived, so marking it arrived is still on offer.
    ASSERT_NE(actions->findChild<QAction *>(u"orderMenuArrived"_s), nullptr);
    actions->findChild<QAction *>(u"orderMenuPrint"_s)->trigger();
    actions->close();
    EXPECT_EQ(m_printed.size(), 2u);

    // Narrow, the long product wraps onto more lines: the card grows, and every button stays on it.
    const int wideHeight = second.height();
    screen.resize(360, 700);
    // The new layout may come later than the resize, so the test waits for the card to grow before
    // measuring its buttons.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return screen.list()->visualRect(screen.list()->model()->index(1, 0)).height() > wideHeight; }));
    // Row 0 has the short product and row 1 the long one, so both an ordinary and a wrapped card
    // are measured, each against its own rectangle.
    for (const int row : {0, 1}) {
        const QModelIndex index = screen.list()->model()->index(row, 0);
        const QRect rowRect = screen.list()->visualRect(index);
        const QRect card = screen.cardDelegate()->cardRect(rowRect, index, screen.list());
        EXPECT_LE(rowRect.right(), surface->width());
        for (const PaintedButton &button : screen.cardDelegate()->buttons(rowRect, index, screen.list()))
            EXPECT_TRUE(card.contains(button.rect)) << row;
    }
}

TEST_F(OrderScreensOnStack, TheArrivalSheetRefusesAnUnreadablePriceRemindsToCallAndRetriesAFailedNotice)
{
    const CustomerModel customer = storedCustomer(u"sara verde"_s, uniqueMobile());
    {
        const CustomerOrderModel call =
            storedOrder(u"Cuffie"_s, CustomerOrderStatus::ordered, customer, ContactPreference::callPrimary);
        MarkOrderArrivedSheet sheet(std::make_shared<MarkOrderArrivedCubit>(m_orders, m_notices, m_clock, call),
                                    [this](QWidget *, const CustomerOrderModel &order) { m_printed.push_back(order); });
        // A customer who prefers a call gets no automatic message, so the switch is not merely off
        // but absent.
        EXPECT_EQ(sheet.noticeSwitch(), nullptr);
        const struct
        {
            QWidget *widget;
            KorvanIcon icon;
        } icons[] = {{sheet.codeField(), KorvanIcon::qrCodeScanner},
                     {sheet.priceField(), KorvanIcon::euro},
                     {sheet.confirmButton(), KorvanIcon::check},
                     {sheet.printButton(), KorvanIcon::print},
                     {sheet.retryButton(), KorvanIcon::refresh}};
        for (const auto &[widget, icon] : icons)
            EXPECT_EQ(testing::iconOf(widget), icon) << widget->objectName().toStdString();
        // Two commas cannot be read as an amount. The sheet must keep the text, explain the error
        // and stay on its first page, without saving the arrival.
        sheet.priceField()->setText(u"1,2,3"_s);
        sheet.confirmButton()->click();
        EXPECT_EQ(sheet.priceError()->text(), invalidAmountMessage());
        EXPECT_EQ(sheet.priceField()->text(), u"1,2,3"_s);
        EXPECT_FALSE(sheet.showsOutcome());

        sheet.priceField()->setText(u"120,5"_s);
        sheet.confirmButton()->click();
        // Read before events are processed, while the write is still open: label and spinner
        // change together.
        EXPECT_EQ(sheet.confirmButton()->text(), u"Salvataggio..."_s);
        EXPECT_TRUE(isButtonIconBusy(*sheet.confirmButton()));
        ASSERT_TRUE(testing::waitUntil([&] { return sheet.showsOutcome(); }));
        // With no message to send, the outcome is a reminder to call, and it includes the number
        // so nobody has to look it up.
        EXPECT_TRUE(sheet.outcomeTitle()->text().startsWith(u"Ricordati di avvisare il cliente ("_s));
        EXPECT_TRUE(sheet.outcomeTitle()->text().contains(customer.phoneNumber));
        // "120,5" was read with the comma as decimal sign and stored together with the arrival.
        EXPECT_EQ(testing::runTask(m_orders->getOrderById(*call.id))->price, 120.5);
        sheet.printButton()->click();
        ASSERT_EQ(m_printed.size(), 1u);
    }

    const CustomerOrderModel chat = storedOrder(u"Vetro"_s, CustomerOrderStatus::ordered, customer);
    MarkOrderArrivedSheet sheet(std::make_shared<MarkOrderArrivedCubit>(m_orders, m_notices, m_clock, chat), {});
    ASSERT_NE(sheet.noticeSwitch(), nullptr);
    EXPECT_TRUE(sheet.noticeSwitch()->isChecked());
    // A user of no company may not send: the first notice is refused.
    const QString stranger = u"estraneo-%1@example.it"_s.arg(QDateTime::currentMSecsSinceEpoch());
    m_admin->createUser(stranger, u"Password-123"_s);
    // Only the messaging client changes user. The arrival is still written as the owner and
    // succeeds, while the notice is refused, which gives the half-finished outcome the retry is
    // meant for.
    testing::signInAgain(*m_messaging, stranger, u"Password-123"_s);
    sheet.confirmButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.showsOutcome(); }));
    EXPECT_TRUE(sheet.retryButton()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.outcomeTitle()->text(), u"Avviso WhatsApp non riuscito"_s);

    // The sheet keeps using the same client object, so signing it in again is enough for the retry
    // to go through with no new sheet.
    testing::signInAgain(*m_messaging, m_tenant.user.email, m_tenant.user.password);
    sheet.retryButton()->click();
    EXPECT_EQ(sheet.retryButton()->text(), u"Invio in corso..."_s);
    EXPECT_TRUE(isButtonIconBusy(*sheet.retryButton()));
    // The title is the signal to wait for: the outcome page is already showing from the failed
    // attempt, so showsOutcome() would be true at once.
    ASSERT_TRUE(
        testing::waitUntil([&] { return sheet.outcomeTitle()->text() == u"Avviso WhatsApp inviato con successo"_s; }));
    EXPECT_FALSE(sheet.retryButton()->isVisibleTo(&sheet));
    // The first, refused attempt must not have been the last word: after the retry the stored
    // order counts as notified.
    EXPECT_TRUE(testing::runTask(m_orders->getOrderById(*chat.id))->customerNotified);
}

// A notice that went out shows its channel's read glyph on the green panel: the envelope with its tick for an
// e-mail, the bubble with its tick for a chat.
TEST_F(OrderScreensOnStack, ASentNoticeShowsTheReadGlyphOfItsChannel)
{
    // The milliseconds make the address differ from one run to the next, as the stack may still
    // hold earlier customers.
    const QString address = u"letto-%1@example.it"_s.arg(QDateTime::currentMSecsSinceEpoch());
    const CustomerModel customer = storedCustomer(u"rita blu"_s, uniqueMobile(), address);
    const struct
    {
        ContactPreference preference;
        KorvanIcon glyph;
    } cases[] = {{ContactPreference::email, KorvanIcon::markEmailRead},
                 {ContactPreference::whatsappPrimary, KorvanIcon::markChatRead}};
    for (const auto &[preference, glyph] : cases) {
        SCOPED_TRACE(int(preference));
        // Each channel gets its own order, because the previous one has already arrived. The
        // customer has both a phone and an address, so the preference alone decides the channel.
        const CustomerOrderModel order = storedOrder(u"Cover"_s, CustomerOrderStatus::ordered, customer, preference);
        MarkOrderArrivedSheet sheet(std::make_shared<MarkOrderArrivedCubit>(m_orders, m_notices, m_clock, order), {});
        sheet.confirmButton()->click();
        ASSERT_TRUE(testing::waitUntil([&] { return sheet.showsOutcome(); }));
        // The beginning of the title names the channel, so only the ending common to both is
        // compared.
        EXPECT_TRUE(sheet.outcomeTitle()->text().endsWith(u" inviato con successo"_s))
            << sheet.outcomeTitle()->text().toStdString();
        EXPECT_EQ(testing::iconOf(sheet.findChild<QLabel *>(u"arrivalOutcomeIcon"_s)), glyph);
    }
}

// The sheet's texts and marks in the theme in force: the confirm button's white text on its teal, the reminder's
// title on its amber box, and the box's bell, all readable in the light and in the dark theme.
TEST_F(OrderScreensOnStack, TheArrivalSheetReadsInBothThemes)
{
    const CustomerModel customer = storedCustomer(u"lia rossi"_s, uniqueMobile());
    for (const KorvanTheme *theme : {&korvanLightTheme(), &korvanDarkTheme()}) {
        SCOPED_TRACE(theme == &korvanDarkTheme() ? "dark" : "light");
        const CustomerOrderModel call =
            storedOrder(u"Pellicola"_s, CustomerOrderStatus::ordered, customer, ContactPreference::callPrimary);
        // Declared before the sheet that it is parent to: the sheet is destroyed first and leaves
        // its parent in time, so the host does not delete an object on the stack.
        QWidget host;
        applyKorvanTheme(host, *theme);
        MarkOrderArrivedSheet sheet(std::make_shared<MarkOrderArrivedCubit>(m_orders, m_notices, m_clock, call), {},
                                    &host);
        // The sheet is a window of its own and gets the theme directly as well, besides its host.
        applyKorvanTheme(sheet, *theme);
        sheet.show();
        // Lets the pending layout and styling happen, so the grab below shows the button in its
        // final size and colours.
        QApplication::processEvents();
        QPushButton *confirm = sheet.confirmButton();
        const QImage button = confirm->grab().toImage();
        // The sample is taken near the left edge at half height, where there is background and no
        // text or icon. Text is held to a ratio of 4.5 here, the bell further down to 3.0.
        EXPECT_GE(contrastRatio(button.pixelColor(6, button.height() / 2), Qt::white), 4.5);

        sheet.priceField()->setText(u"10"_s);
        confirm->click();
        ASSERT_TRUE(testing::waitUntil([&] { return sheet.showsOutcome(); }));
        QApplication::processEvents();
        auto *box = sheet.findChild<QWidget *>(u"arrivalOutcome"_s);
        auto *icon = sheet.findChild<QLabel *>(u"arrivalOutcomeIcon"_s);
        // The box's tint is see-through: what is behind its text is the tint over the sheet, so the sheet is grabbed.
        const QImage sheetShot = sheet.grab().toImage();
        // Samples the middle of the box 4 pixels above its bottom edge, below the text. The point
        // is translated from the box's coordinates to the sheet's because the picture is of the
        // whole sheet.
        const QColor behind = sheetShot.pixelColor(box->mapTo(&sheet, QPoint(box->width() / 2, box->height() - 4)));
        const QLabel *title = sheet.outcomeTitle();
        // The text colour comes from the palette role the label draws with, not from a pixel, as
        // smoothed letter edges would give mixed colours.
        EXPECT_GE(contrastRatio(title->palette().color(title->foregroundRole()), behind), 4.5);
        // Compares whole pictures: the bell must equal one drawn afresh at size 22 in this theme's
        // warning colour, so a wrong glyph, size or colour fails.
        EXPECT_EQ(
            icon->pixmap().toImage(),
            korvanIconPixmap(KorvanIcon::notifications, 22, KorvanThemeContext(*theme).roles().warning).toImage());
        EXPECT_GE(contrastRatio(KorvanThemeContext(*theme).roles().warning, behind), 3.0);
    }
}

TEST_F(OrderScreensOnStack, TheArrivalSheetShowsTheCustomerNotifiedWhenOnlyTheFlagCouldNotBeStored)
{
    const CustomerModel customer = storedCustomer(u"paolo neri"_s, uniqueMobile());
    const CustomerOrderModel order = storedOrder(u"Caricatore"_s, CustomerOrderStatus::ordered, customer);
    // The arrival is stored; every later write of the order, the notified flag's, is refused.
    testing::LoopbackProxy relay(m_stack.baseUrl());
    // Counts only writes to the orders, since it stands last in the condition. The first sees 0
    // and passes, storing the arrival; the second sees 1 and is answered with 503, as is every one
    // after it.
    int writes = 0;
    relay.setRules([&writes](const QString &method, const QString &path) {
        testing::LoopbackProxy::Rule rule;
        if (method != u"GET"_s && path.startsWith(u"/rest/v1/customer_orders"_s) && writes++ > 0)
            rule.failWithStatus = 503;
        return rule;
    });
    const auto relayed = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password, relay.url());
    // Only the orders go through the proxy. The notices keep their direct client, so the message
    // really goes out and just the flag fails to be stored.
    const auto cubit = std::make_shared<MarkOrderArrivedCubit>(
        std::make_shared<CustomerOrdersRepository>(relayed, companySource()), m_notices, m_clock, order);
    MarkOrderArrivedSheet sheet(cubit,
                                [this](QWidget *, const CustomerOrderModel &shown) { m_printed.push_back(shown); });
    sheet.confirmButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.showsOutcome(); }));

    // Proves that the flag's write was attempted and refused; without it the checks below would
    // pass even if no such write were made.
    EXPECT_GE(writes, 2);
    EXPECT_EQ(sheet.outcomeTitle()->text(), u"Avviso WhatsApp inviato con successo"_s);
    EXPECT_FALSE(sheet.retryButton()->isVisibleTo(&sheet));
    // The customer has been told, so the sheet shows neither an error nor a retry: sending again
    // would give the customer the same message twice.
    EXPECT_FALSE(cubit->state().errorMessage);
    EXPECT_TRUE(snackText(&sheet).isEmpty());
    EXPECT_TRUE(cubit->state().order.customerNotified);
    // The clock has not moved since the fixture was built, so the time noted for the notice is
    // exactly its present time.
    EXPECT_EQ(cubit->state().order.customerNotifiedAt, m_clock->now());
    sheet.printButton()->click();
    ASSERT_EQ(m_printed.size(), 1u);
    // The label callback receives the order as the sheet knows it, with the flag set, not as it is
    // stored.
    EXPECT_TRUE(m_printed[0].customerNotified);

    // Read through the direct repository, past the proxy. The stack has the arrival but not the
    // flag, so the sheet and the stored order differ here.
    const CustomerOrderModel stored = *testing::runTask(m_orders->getOrderById(*order.id));
    EXPECT_EQ(stored.status, CustomerOrderStatus::arrived);
    EXPECT_FALSE(stored.customerNotified);
}

// Escape closes the sheet like "Annulla", but not while the arrival is on its way, when "Annulla" is disabled too.
TEST_F(OrderScreensOnStack, TheArrivalSheetStaysOpenOnEscapeWhileTheArrivalIsSaved)
{
    const CustomerModel customer = storedCustomer(u"sara gialli"_s, uniqueMobile());
    const CustomerOrderModel order = storedOrder(u"Pellicola"_s, CustomerOrderStatus::ordered, customer);
    testing::LoopbackProxy relay(m_stack.baseUrl());
    // Holds only the calls to the stack's functions, which send the notice. The order's own write
    // passes, so the sheet stops between storing the arrival and hearing about the message.
    relay.setRules([](const QString &method, const QString &path) {
        return testing::LoopbackProxy::Rule{.hold = method == u"POST"_s && path.startsWith(u"/functions/v1/"_s)};
    });
    const auto relayed = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password, relay.url());
    // Both the orders and the notices use the relayed client here; with the fixture's own sender
    // the call would bypass the proxy and nothing would be held.
    const auto cubit = std::make_shared<MarkOrderArrivedCubit>(
        std::make_shared<CustomerOrdersRepository>(relayed, companySource()),
        std::make_shared<OrderNoticeSender>(std::make_shared<EmailService>(relayed),
                                            std::make_shared<WhatsAppService>(relayed)),
        m_clock, order);
    MarkOrderArrivedSheet sheet(cubit, {});
    sheet.show();
    sheet.confirmButton()->click();
    // Once the proxy holds the call, the sheet is certain to be in the middle of its work when
    // Escape is pressed.
    ASSERT_TRUE(testing::waitUntil([&] { return relay.holds(u"/functions/v1/"_s); }));

    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.confirmButton()->text(), u"Salvataggio..."_s);

    // The rules are lifted before the release, so no later call is caught and held with nobody to
    // let it go.
    relay.setRules({});
    relay.releaseHeld();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.showsOutcome(); }));
    // The same key now closes the sheet, so the earlier refusal came from the work under way and
    // not from Escape being ignored altogether.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    // The held message was completed after its release, and its flag reached the stored order.
    EXPECT_TRUE(testing::runTask(m_orders->getOrderById(*order.id))->customerNotified);
}

} // namespace
} // namespace korvan

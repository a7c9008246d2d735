/*
 * Gives the ClosingMidSave suite its order rows: a page closes while an order's arrival, its
 * notice or a new order is on its way, and the stack must still end up with the whole unit. For
 * each row one function stores a customer and builds the page, one fills it in and submits it, and
 * one lists what did not arrive, an empty list meaning success. They hand values on through
 * test.customer and test.ids, so they have to run in that order. The new order's functions have
 * external linkage because the rows that close the whole program use them too.
 */
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/shared_forms/contact_preference_section.h"
#include "features/customer_orders/blocs/customer_order_form_cubit.h"
#include "features/customer_orders/blocs/mark_order_arrived_cubit.h"
#include "features/customer_orders/ui/customer_order_form_screen.h"
#include "features/customer_orders/ui/mark_order_arrived_sheet.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/blocs/customers_list_cubit.h"

#include "closing_mid_save.h"
#include "shared_rows.h"

#include <QLineEdit>
#include <QPushButton>

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// An order of the row's customer, ordered and waiting for its arrival, told on WhatsApp.
QWidget *arrivalSheet(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"giulia verdi"_s);
    CustomerOrderModel order;
    order.companyId = test.tenant.companyId;
    order.storeId = test.tenant.storeId;
    order.customerId = test.customer.id;
    order.productDescription = u"Auricolari"_s;
    order.status = CustomerOrderStatus::ordered;
    order.contactPreference = ContactPreference::whatsappPrimary;
    order.orderDate = test.clock->now();
    const CustomerOrderModel stored = runTask(test.orders->insertOrder(order));
    // The sheet may be gone when the check runs, so the stored order's id is kept in the test,
    // where arrivedAndNotified reads it as the first entry.
    test.ids = {*stored.id};
    auto holder = std::make_shared<MarkOrderArrivedCubit>(test.orders, test.notices, test.clock, stored);
    return new MarkOrderArrivedSheet(holder, {}, host);
}

void confirmArrival(ClosingMidSave &, QWidget *page)
{
    // The cast is unchecked, so this save fits only a row whose page comes from arrivalSheet.
    auto *sheet = static_cast<MarkOrderArrivedSheet *>(page);
    sheet->codeField()->setText(u"ORD-9"_s);
    sheet->priceField()->setText(u"10"_s);
    sheet->confirmButton()->click();
}

QStringList arrivedAndNotified(ClosingMidSave &test)
{
    QStringList missing;
    // One read serves the status, the code and the notified flag, while messages are counted
    // apart: a notice sent with its flag unwritten lists just "the notified flag".
    const auto order = test.stored<CustomerOrderModel>(u"customer_orders"_s, test.ids.value(0));
    if (order.status != CustomerOrderStatus::arrived || order.externalCode != u"ORD-9"_s)
        missing.append(u"the arrival"_s);
    if (test.messagesTo(test.customer.phoneNumber) != 1)
        missing.append(u"the notice"_s);
    if (!order.customerNotified)
        missing.append(u"the notified flag"_s);
    return missing;
}

} // namespace

// A new order of the row's customer, to be told on an alternative number the customer does not have yet.
QWidget *newOrderForm(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"mario rossi"_s);
    auto holder = std::make_shared<CustomerOrderFormCubit>(
        CustomerOrderFormCubit::Sources{.orders = test.orders,
                                        .customers = test.customers,
                                        .notices = test.notices,
                                        .clock = test.clock,
                                        .session =
                                            [company = test.tenant.companyId] {
                                                return OrderFormSession{company, std::nullopt, std::nullopt};
                                            }},
        std::nullopt, std::nullopt);
    CustomerSectionServices pickers{
        .customers = std::make_shared<CustomersListCubit>(test.customers, test.company),
        .newForm = [&test] { return std::make_shared<CustomerFormCubit>(test.customers, test.company); }};
    auto *screen = new CustomerOrderFormScreen(
        holder, CustomerOrderFormScreen::Services{.customers = pickers}, std::nullopt, std::nullopt, [] {}, host);
    // Customer and preference go in through the holder the screen shares; the product and the
    // number are left for createOrder to type.
    holder->updateCustomer(test.customer);
    holder->set(&CustomerOrderModel::contactPreference, ContactPreference::whatsappAlternative);
    // Here the entry is a phone number, not a record's id as in arrivalSheet: createOrder types it
    // and the check looks for it. The check wants exactly one message to it, so it must not be a
    // number another row uses.
    test.ids = {ClosingMidSave::uniqueMobile()};
    return screen;
}

void createOrder(ClosingMidSave &test, QWidget *page)
{
    auto *screen = static_cast<CustomerOrderFormScreen *>(page);
    screen->productField()->setText(u"Cover MagSafe"_s);
    screen->contactSection()->alternativeField()->setText(test.ids.value(0));
    screen->createButton()->click();
}

QStringList storedWithReceiptAndNumber(ClosingMidSave &test)
{
    const QString alternative = test.ids.value(0);
    QStringList missing;
    const QJsonArray rows = test.rowsOf(u"customer_orders"_s, u"company_id"_s, test.tenant.companyId);
    // The size is tested first, so first() is not reached on an empty array.
    if (rows.size() != 1 ||
        readRecord<CustomerOrderModel>(rows.first().toObject()).alternativePhoneNumber != std::optional(alternative))
        missing.append(u"the order"_s);
    // The wording matters: LeavingOverARefusedAlternativeNumber refuses this write and compares
    // the joined list with exactly this text, so the order and the receipt must arrive even then.
    if (test.stored<CustomerModel>(u"customers"_s, *test.customer.id).alternativePhoneNumber != alternative)
        missing.append(u"the customer's alternative number"_s);
    if (test.messagesTo(alternative) != 1)
        missing.append(u"the receipt"_s);
    return missing;
}

namespace {

// The two arrival rows differ only in the request held, a PATCH of the order or a call under
// /functions/v1/, and the same three results are asked of both.
INSTANTIATE_TEST_SUITE_P(Orders, ClosingMidSave,
                         ::testing::Values(SavingPage{"ArrivalSheetWhileTheArrivalIsStored", arrivalSheet,
                                                      confirmArrival, u"PATCH /rest/v1/customer_orders"_s,
                                                      arrivedAndNotified},
                                           SavingPage{"ArrivalSheetWhileTheNoticeIsSent", arrivalSheet, confirmArrival,
                                                      u"/functions/v1/"_s, arrivedAndNotified},
                                           SavingPage{"OrderFormWhileTheOrderIsCreated", newOrderForm, createOrder,
                                                      u"POST /rest/v1/customer_orders"_s, storedWithReceiptAndNumber}),
                         rowName);

} // namespace
} // namespace korvan::testing

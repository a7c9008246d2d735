/*
 * Registers one row of the ClosingMidSave suite, in which an order is created from a bare page and
 * the request that sends its WhatsApp receipt is refused with a 500 around the page's closing.
 * orderToBeTold puts the form's holder in the page, createOrder starts its save, and
 * storedAndItsFailedReceiptTold looks for the order in the stack and for the failure text in the
 * test's own list. They share only the test object, since page and holder may be gone when the
 * check runs.
 */
#include "core/blocs/launch.h"
#include "features/customer_orders/blocs/customer_order_form_cubit.h"

#include "closing_mid_save.h"

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// A new order of the row's customer, told on WhatsApp, on the form's holder alone: a page of its own holds it, as
// its screen does. What the holder tells after its form is gone is the test's.
QWidget *orderToBeTold(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"sara blu"_s);
    auto *page = new QWidget(host);
    // The page is the holder's parent: it deletes the holder with itself, and createOrder finds
    // the holder as its child.
    auto *holder = new CustomerOrderFormCubit(
        CustomerOrderFormCubit::Sources{.orders = test.orders,
                                        .customers = test.customers,
                                        .notices = test.notices,
                                        .clock = test.clock,
                                        .session =
                                            [company = test.tenant.companyId] {
                                                return OrderFormSession{company, {}, {}};
                                            },
                                        .tellReceiptFailure = [&test](const QString &text) { test.told.append(text); }},
        std::nullopt, std::nullopt, page);
    holder->updateCustomer(test.customer);
    holder->set(&CustomerOrderModel::contactPreference, ContactPreference::whatsappPrimary);
    holder->set(&CustomerOrderModel::productDescription, u"Pellicola"_s);
    launch(holder->initForm(std::nullopt, std::nullopt));
    return page;
}

void createOrder(ClosingMidSave &, QWidget *page)
{
    launch(page->findChild<CustomerOrderFormCubit *>()->saveOrder());
}

QStringList storedAndItsFailedReceiptTold(ClosingMidSave &test)
{
    QStringList missing;
    if (test.rowsOf(u"customer_orders"_s, u"company_id"_s, test.tenant.companyId).size() != 1)
        missing.append(u"the order"_s);
    // Exactly one text is wanted: none means the failure was lost with the form, two that it was
    // told twice.
    if (test.told.size() != 1 || !test.told.value(0).startsWith(u"Ordine creato, ma ricevuta WhatsApp non inviata: "_s))
        missing.append(u"the failed receipt told"_s);
    return missing;
}

INSTANTIATE_TEST_SUITE_P(OrderReceipts, ClosingMidSave,
                         ::testing::Values(SavingPage{"OrderFormWhileTheRefusedReceiptIsSent", orderToBeTold,
                                                      createOrder, u"/functions/v1/send-whatsapp"_s,
                                                      storedAndItsFailedReceiptTold, 500}),
                         rowName);

} // namespace
} // namespace korvan::testing

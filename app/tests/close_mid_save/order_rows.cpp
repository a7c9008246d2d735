#include "features/customer_orders/blocs/mark_order_arrived_cubit.h"
#include "features/customer_orders/ui/mark_order_arrived_sheet.h"

#include "closing_mid_save.h"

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
    test.ids = {*stored.id};
    auto holder = std::make_shared<MarkOrderArrivedCubit>(test.orders, test.notices, test.clock, stored);
    return new MarkOrderArrivedSheet(holder, {}, host);
}

void confirmArrival(ClosingMidSave &, QWidget *page)
{
    auto *sheet = static_cast<MarkOrderArrivedSheet *>(page);
    sheet->codeField()->setText(u"ORD-9"_s);
    sheet->priceField()->setText(u"10"_s);
    sheet->confirmButton()->click();
}

QStringList arrivedAndNotified(ClosingMidSave &test)
{
    QStringList missing;
    const auto order = test.stored<CustomerOrderModel>(u"customer_orders"_s, test.ids.value(0));
    if (order.status != CustomerOrderStatus::arrived || order.externalCode != u"ORD-9"_s)
        missing.append(u"the arrival"_s);
    if (test.messagesTo(test.customer.phoneNumber) != 1)
        missing.append(u"the notice"_s);
    if (!order.customerNotified)
        missing.append(u"the notified flag"_s);
    return missing;
}

INSTANTIATE_TEST_SUITE_P(Orders, ClosingMidSave,
                         ::testing::Values(SavingPage{"ArrivalSheetWhileTheArrivalIsStored", arrivalSheet,
                                                      confirmArrival, u"PATCH /rest/v1/customer_orders"_s,
                                                      arrivedAndNotified},
                                           SavingPage{"ArrivalSheetWhileTheNoticeIsSent", arrivalSheet, confirmArrival,
                                                      u"/functions/v1/"_s, arrivedAndNotified}),
                         rowName);

} // namespace
} // namespace korvan::testing

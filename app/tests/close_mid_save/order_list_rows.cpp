#include "core/di/service_locator.h"
#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "core/widgets/painted_buttons.h"
#include "features/customer_orders/customer_orders_module.h"
#include "features/customer_orders/ui/customer_order_list_screen.h"

#include "closing_mid_save.h"
#include "page_closed_under_picker.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDialog>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <utility>

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// The program's order list while its own write is on its way and a picker or sheet it opened waits over it, closed
// under it: the picker or sheet goes with the page, and the write still arrives whole.

// Two orders of the row's customer on the program's order list: one to order, whose status the row changes, and
// one ordered, whose arrival can be marked.
QWidget *orderList(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"sara neri"_s);
    for (const auto &[product, status] : {std::pair{u"Cover MagSafe"_s, CustomerOrderStatus::toOrder},
                                          std::pair{u"Vetro temperato"_s, CustomerOrderStatus::ordered}}) {
        CustomerOrderModel order;
        order.companyId = test.tenant.companyId;
        order.storeId = test.tenant.storeId;
        order.customerId = test.customer.id;
        order.productDescription = product;
        order.status = status;
        order.orderDate = test.clock->now();
        test.ids.append(*runTask(test.orders->insertOrder(order)).id);
    }
    AppRouter &router = test.programRouter(host, customerOrdersModule().routes);
    // The arrival's notices go out as the program's start registers them.
    sl().registerSingleton<WhatsAppService>(std::make_shared<WhatsAppService>(test.client));
    sl().registerSingleton<EmailService>(std::make_shared<EmailService>(test.client));
    router.go(u"/orders"_s);
    auto *list = qobject_cast<CustomerOrderListScreen *>(router.currentPage());
    EXPECT_NE(list, nullptr);
    EXPECT_TRUE(waitUntil([list] { return list->list()->model()->rowCount() == 2; }));
    return list;
}

// The list's row of the order whose product is given.
QModelIndex rowOf(CustomerOrderListScreen &list, const QString &product)
{
    QAbstractItemModel *rows = list.list()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        if (rows->index(row, 0).data().toString().contains(product))
            return rows->index(row, 0);
    ADD_FAILURE() << "no row of " << product.toStdString();
    return {};
}

// Chooses the status in the order's status menu, as the card's status pill opens it.
void chooseStatus(CustomerOrderListScreen &list, const QString &product, const QString &status)
{
    QMenu *menu = list.openStatusMenu(rowOf(list, product), QPoint());
    menu->findChild<QAction *>(u"statusChoice_"_s + status)->trigger();
}

void orderCover(ClosingMidSave &, QWidget *page)
{
    chooseStatus(*static_cast<CustomerOrderListScreen *>(page), u"Cover MagSafe"_s, u"ordered"_s);
}

QStringList coverOrdered(ClosingMidSave &test)
{
    if (test.stored<CustomerOrderModel>(u"customer_orders"_s, test.ids.value(0)).status != CustomerOrderStatus::ordered)
        return {u"the order's new status"_s};
    return {};
}

// "Nuovo Ordine": "Chi sei?" over the list.
void newOrderPicker(ClosingMidSave &test, QWidget *page)
{
    closeThePageUnderItsStaffPicker(test, page, static_cast<CustomerOrderListScreen *>(page)->newOrderButton());
}

// "Arrivato" in the other order's status menu: the arrival's sheet over the list.
void arrivalSheet(ClosingMidSave &test, QWidget *page)
{
    auto *list = static_cast<CustomerOrderListScreen *>(page);
    closeThePageUnderItsPicker(
        test, page, [list] { chooseStatus(*list, u"Vetro temperato"_s, u"arrived"_s); }, closeWithNothing);
}

// "Segna arrivato" clicked on the other order's card: the arrival's sheet opened from inside the list's own handling
// of the click, which reads the list again once the sheet returns.
void arrivalSheetFromTheCard(ClosingMidSave &test, QWidget *page)
{
    auto *list = static_cast<CustomerOrderListScreen *>(page);
    closeThePageUnderItsPicker(
        test, page,
        [list] {
            QListView *cards = list->list();
            const QRect button = static_cast<PaintedButtonsDelegate *>(cards->itemDelegate())
                                     ->paintedButton(rowOf(*list, u"Vetro temperato"_s), u"orderCardArrived"_s);
            ASSERT_FALSE(button.isEmpty());
            QWidget *clicked = cards->viewport();
            QTest::mouseClick(clicked, Qt::LeftButton, {}, button.center());
            // Read as Qt's view reads itself once the click's handling returns: still there, hidden with its page.
            EXPECT_FALSE(clicked->isVisible());
        },
        closeWithNothing);
}

INSTANTIATE_TEST_SUITE_P(UnderAPicker, ClosingMidSave,
                         ::testing::Values(SavingPage{.name = "OrderListWhileItsNewOrderPickerWaits",
                                                      .open = orderList,
                                                      .save = orderCover,
                                                      .closesDuring = u"PATCH /rest/v1/customer_orders"_s,
                                                      .missing = coverOrdered,
                                                      .closesUnderAQuestion = newOrderPicker},
                                           SavingPage{.name = "OrderListWhileItsArrivalSheetWaits",
                                                      .open = orderList,
                                                      .save = orderCover,
                                                      .closesDuring = u"PATCH /rest/v1/customer_orders"_s,
                                                      .missing = coverOrdered,
                                                      .closesUnderAQuestion = arrivalSheet},
                                           SavingPage{.name = "OrderListWhileTheArrivalSheetOfItsCardWaits",
                                                      .open = orderList,
                                                      .save = orderCover,
                                                      .closesDuring = u"PATCH /rest/v1/customer_orders"_s,
                                                      .missing = coverOrdered,
                                                      .closesUnderAQuestion = arrivalSheetFromTheCard}),
                         rowName);

} // namespace
} // namespace korvan::testing

/*
 * Runs the order form's cubit against the stack and checks its state, the stored rows and the
 * messages sent. The fixture collects repositories, notice sender, a fixed clock and a session
 * into the sources that each cubit receives, and openNew() returns a form already initialised for
 * a new order. Every coroutine is run to its end before the next check. Several tests save one
 * form repeatedly, because what an earlier save leaves behind, such as an owed receipt or the last
 * stored status, decides what the next save reports.
 */
#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "core/time/manual_clock.h"
#include "features/customer_orders/blocs/customer_order_form_cubit.h"
#include "features/customer_orders/notices/order_notice_sender.h"
#include "features/customers/data/customer_repository.h"

#include "orders_on_stack.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The order form's holder against the stack, as the shop owner at the counter of their store.
class CustomerOrderFormOnStack : public testing::OrdersOnStack
{
protected:
    // The base setup goes first because its client, tenant and orders are used below. A return
    // inside it ends only that function, so the missing stack has to be checked again here.
    void SetUp() override
    {
        OrdersOnStack::SetUp();
        if (noStack())
            return;
        m_services.orders = m_orders;
        m_services.customers = std::make_shared<CustomerRepository>(m_client, companySource());
        m_services.notices = std::make_shared<OrderNoticeSender>(std::make_shared<EmailService>(m_client),
                                                                 std::make_shared<WhatsAppService>(m_client));
        m_services.clock = m_clock;
        // The session is built afresh on each call. Its staff name differs from the one picked in
        // the first test while the id is the same, so the name tells which source was used.
        m_services.session = [this] {
            StoreModel store;
            store.id = m_tenant.storeId;
            store.name = u"Negozio Centro"_s;
            StaffMemberModel staff;
            staff.id = m_tenant.staffId;
            staff.name = u"Titolare"_s;
            return OrderFormSession{m_tenant.companyId, store, staff};
        };
    }

    // Each call takes a new number and stores it in m_phone. Call it before receiptsSent(), and
    // note that a second call moves the count to the newer customer.
    CustomerModel customer()
    {
        m_phone = uniqueMobile();
        return readRecord<CustomerModel>(addCustomer(*m_client, m_tenant.companyId, u"luca neri"_s, m_phone));
    }

    // Passing neither an order nor an id makes initForm start a new order.
    std::unique_ptr<CustomerOrderFormCubit> openNew(std::optional<StaffMemberModel> createdBy = {})
    {
        auto cubit = std::make_unique<CustomerOrderFormCubit>(m_services, createdBy, std::nullopt);
        testing::runTask(cubit->initForm(std::nullopt, std::nullopt));
        return cubit;
    }

    // Messages are counted under the number with the Italian country code in front: 3331234567 is
    // looked up as 393331234567.
    int receiptsSent() { return testing::messageCountTo(m_stack, u"39"_s + m_phone); }

    QString m_phone;
    // The time stands still, so the tests can compare order and notification times for equality.
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 6, 3), QTime(9, 30)));
    CustomerOrderFormCubit::Sources m_services;
};

TEST_F(CustomerOrderFormOnStack, ANewOrderTakesTheSessionStoreAndThePickedCreator)
{
    StaffMemberModel picked;
    picked.id = m_tenant.staffId;
    picked.name = u"Commesso"_s;
    const auto byPicked = openNew(picked);
    EXPECT_EQ(byPicked->state().status, CustomerOrderFormStatus::ready);
    EXPECT_EQ(byPicked->state().order.createdByName, u"Commesso"_s);
    EXPECT_EQ(byPicked->state().order.storeId, m_tenant.storeId);
    EXPECT_EQ(byPicked->state().order.companyId, m_tenant.companyId);
    EXPECT_EQ(byPicked->state().order.orderDate, m_clock->now());

    // With no creator picked, the session's staff member is taken.
    EXPECT_EQ(openNew()->state().order.createdByName, u"Titolare"_s);
}

TEST_F(CustomerOrderFormOnStack, AnOrderOpenedByItsIdIsReadIntoTheFormAndAMissingOneSaysSo)
{
    const auto cubit = openNew();
    cubit->updateCustomer(customer());
    cubit->set(&CustomerOrderModel::productDescription, u"Cover MagSafe"_s);
    const auto stored = testing::runTask(cubit->saveOrder());
    ASSERT_TRUE(stored);

    // This cubit has seen nothing of the first one; it gets only the id, so the product it shows
    // must have been read from the backend.
    const auto opened = std::make_unique<CustomerOrderFormCubit>(m_services, std::nullopt, std::nullopt);
    testing::runTask(opened->initForm(std::nullopt, stored->id));
    EXPECT_EQ(opened->state().status, CustomerOrderFormStatus::ready);
    EXPECT_EQ(opened->state().order.productDescription, u"Cover MagSafe"_s);
    // The loaded order is also the form's starting value, so opening an order does not count as a
    // change.
    EXPECT_EQ(opened->form().state().value, opened->state().order);
    EXPECT_FALSE(opened->form().state().dirty());

    const auto missing = std::make_unique<CustomerOrderFormCubit>(m_services, std::nullopt, std::nullopt);
    // A fresh, well-formed id matches no row, so this tests a missing order and not a malformed
    // id.
    testing::runTask(missing->initForm(std::nullopt, QUuid::createUuid().toString(QUuid::WithoutBraces)));
    EXPECT_EQ(missing->state().status, CustomerOrderFormStatus::failure);
    EXPECT_EQ(missing->state().errorMessage, u"Ordine non trovato."_s);
}

TEST_F(CustomerOrderFormOnStack, BadInputIsRefusedWithItsSentenceAndKeepsEveryField)
{
    const auto cubit = openNew();
    // Everything but the customer is filled in, so the refusal can only be about the customer.
    cubit->edit([](CustomerOrderModel &order) {
        order.productDescription = u"Cover"_s;
        order.notes = u"nera"_s;
        order.price = 12.5;
    });
    EXPECT_FALSE(testing::runTask(cubit->saveOrder()));
    EXPECT_EQ(cubit->state().status, CustomerOrderFormStatus::failure);
    EXPECT_EQ(cubit->state().errorMessage, u"Seleziona un cliente prima di salvare."_s);
    EXPECT_EQ(cubit->state().order.notes, u"nera"_s);
    EXPECT_EQ(cubit->state().order.price, 12.5);

    cubit->updateCustomer(customer());
    // Three spaces count as no product at all. The customer is now set, so the check moves on to
    // the next sentence.
    cubit->set(&CustomerOrderModel::productDescription, u"   "_s);
    EXPECT_FALSE(testing::runTask(cubit->saveOrder()));
    EXPECT_EQ(cubit->state().errorMessage, u"Inserisci il prodotto richiesto dal cliente."_s);
    EXPECT_TRUE(cubit->state().order.customer);
    // No id was given, which shows that neither refused save created an order.
    EXPECT_FALSE(cubit->state().order.id);
}

TEST_F(CustomerOrderFormOnStack, TheFirstSaveSendsTheReceiptAndWritesTheAlternativeNumberBack)
{
    const auto cubit = openNew();
    const CustomerModel picked = customer();
    cubit->updateCustomer(picked);
    cubit->edit([](CustomerOrderModel &order) {
        order.productDescription = u"Caricatore"_s;
        // The spaces around the number are there to be trimmed: the customer must end up with
        // 3339998888.
        order.alternativePhoneNumber = u" 3339998888 "_s;
    });
    const auto stored = testing::runTask(cubit->saveOrder());
    ASSERT_TRUE(stored);
    EXPECT_EQ(cubit->state().status, CustomerOrderFormStatus::saved);
    ASSERT_TRUE(cubit->state().receiptNotificationResult);
    EXPECT_TRUE(cubit->state().receiptNotificationResult->success);
    EXPECT_EQ(receiptsSent(), 1);
    // Sending the receipt does not mark the customer as notified; that flag is separate.
    EXPECT_FALSE(stored->customerNotified);
    // The customer is read again from the backend, because the save has to write the number to the
    // customer's record and not only to the order.
    EXPECT_EQ(testing::runTask(m_services.customers->getCustomerById(*picked.id)).alternativePhoneNumber,
              u"3339998888"_s);

    // Updates never send another receipt.
    cubit->set(&CustomerOrderModel::notes, u"urgente"_s);
    ASSERT_TRUE(testing::runTask(cubit->saveOrder()));
    // The result of the first receipt is cleared by the second save, so an old success is not
    // reported again.
    EXPECT_FALSE(cubit->state().receiptNotificationResult);
    EXPECT_EQ(receiptsSent(), 1);
}

TEST_F(CustomerOrderFormOnStack, ASilentSaveOwesTheReceiptToTheNextRealSaveOnly)
{
    const auto cubit = openNew();
    cubit->updateCustomer(customer());
    cubit->set(&CustomerOrderModel::productDescription, u"Pellicola"_s);
    // The second argument makes the save silent: the order is stored, the status returns to ready
    // instead of saved, and the receipt stays owed.
    ASSERT_TRUE(testing::runTask(cubit->saveOrder(std::nullopt, true)));
    EXPECT_EQ(cubit->state().status, CustomerOrderFormStatus::ready);
    EXPECT_TRUE(cubit->hasPendingReceipt());
    EXPECT_EQ(receiptsSent(), 0);

    ASSERT_TRUE(testing::runTask(cubit->saveOrder()));
    EXPECT_TRUE(cubit->state().receiptNotificationResult);
    // The third save shows that the debt is paid once: after three saves the count is still 1.
    ASSERT_TRUE(testing::runTask(cubit->saveOrder()));
    EXPECT_EQ(receiptsSent(), 1);
}

TEST_F(CustomerOrderFormOnStack, JustMarkedArrivedOnlyWhenTheSaveMakesTheOrderArrive)
{
    const auto cubit = openNew();
    cubit->updateCustomer(customer());
    cubit->edit([](CustomerOrderModel &order) {
        order.productDescription = u"Batteria"_s;
        order.status = CustomerOrderStatus::ordered;
        order.contactPreference = ContactPreference::callPrimary;
    });
    ASSERT_TRUE(testing::runTask(cubit->saveOrder()));
    EXPECT_FALSE(cubit->state().justMarkedArrived);

    // The flag describes the change made by one save. Going from ordered to arrived sets it;
    // saving again while already arrived clears it.
    cubit->set(&CustomerOrderModel::status, CustomerOrderStatus::arrived);
    ASSERT_TRUE(testing::runTask(cubit->saveOrder()));
    EXPECT_TRUE(cubit->state().justMarkedArrived);
    ASSERT_TRUE(testing::runTask(cubit->saveOrder()));
    EXPECT_FALSE(cubit->state().justMarkedArrived);

    const auto reopened = std::make_unique<CustomerOrderFormCubit>(m_services, std::nullopt, std::nullopt);
    cubit->set(&CustomerOrderModel::status, CustomerOrderStatus::ordered);
    const auto ordered = testing::runTask(cubit->saveOrder());
    testing::runTask(reopened->initForm(ordered, ordered->id));
    // Here the status comes as an argument of the save instead of an edit on the form, and it has
    // to count as the same change from ordered to arrived.
    ASSERT_TRUE(testing::runTask(reopened->saveOrder(CustomerOrderStatus::arrived)));
    EXPECT_TRUE(reopened->state().justMarkedArrived);
}

TEST_F(CustomerOrderFormOnStack, ARefusedNotifiedFlagPutsTheSwitchBackAndSaysWhy)
{
    const auto cubit = openNew();
    cubit->updateCustomer(customer());
    cubit->edit([](CustomerOrderModel &order) {
        order.productDescription = u"Custodia"_s;
        order.contactPreference = ContactPreference::callPrimary;
    });
    const auto stored = testing::runTask(cubit->saveOrder());
    ASSERT_TRUE(stored);

    EXPECT_TRUE(testing::runTask(cubit->markCustomerNotified(true)));
    // Reading the order back shows that the flag reached the backend and not just the form's
    // state.
    EXPECT_TRUE(testing::runTask(m_services.orders->getOrderById(*stored->id))->customerNotified);
    EXPECT_EQ(cubit->state().order.customerNotifiedAt, m_clock->now());

    // Gone from the backend meanwhile: the flag cannot be stored.
    testing::runTask(m_services.orders->deleteOrder(*stored->id));
    EXPECT_FALSE(testing::runTask(cubit->markCustomerNotified(false)));
    // The call asked for false, but the flag was true before it, and a failed write must leave the
    // form at that earlier value.
    EXPECT_TRUE(cubit->state().order.customerNotified);
    EXPECT_EQ(cubit->state().status, CustomerOrderFormStatus::failure);
    EXPECT_TRUE(cubit->state().errorMessage.value_or(QString()).startsWith(u"Exception: Errore nell'aggiornamento"_s));
}

TEST_F(CustomerOrderFormOnStack, TagsIgnoreCaseOnTheOrderAndDeleteEndsTheOrder)
{
    const auto cubit = openNew();
    // The outer spaces are trimmed, the second spelling counts as a duplicate and the blank tag is
    // ignored, so three calls leave one tag in its first spelling.
    cubit->addTag(u" Vetrina "_s);
    cubit->addTag(u"vetrina"_s);
    cubit->addTag(u"  "_s);
    EXPECT_EQ(cubit->state().order.tags, QStringList{u"Vetrina"_s});
    EXPECT_EQ(cubit->state().availableTags, QStringList{u"Vetrina"_s});
    // Removing, unlike adding, compares the exact spelling: "vetrina" leaves "Vetrina" in place.
    cubit->removeTag(u"vetrina"_s);
    EXPECT_EQ(cubit->state().order.tags, QStringList{u"Vetrina"_s});
    cubit->removeTag(u"Vetrina"_s);
    EXPECT_TRUE(cubit->state().order.tags.isEmpty());

    cubit->updateCustomer(customer());
    cubit->edit([](CustomerOrderModel &order) {
        order.productDescription = u"Cavo"_s;
        order.contactPreference = ContactPreference::callPrimary;
    });
    const auto stored = testing::runTask(cubit->saveOrder());
    ASSERT_TRUE(stored);
    testing::runTask(cubit->deleteOrder());
    EXPECT_EQ(cubit->state().status, CustomerOrderFormStatus::deleted);
    // The order is looked up in the backend as well, since the deleted status alone would only
    // show what the form believes.
    EXPECT_FALSE(testing::runTask(m_services.orders->getOrderById(*stored->id)));
}

} // namespace
} // namespace korvan

/*
 * Sends order notices through the real email and WhatsApp services, then reads the stack's outbox
 * to see what arrived for that recipient. The expected texts come from the same helpers the
 * program has for building them, so these tests check channel, destination and unchanged delivery,
 * not the wording. They also tell apart the sender's three outcomes: no result, a failed result
 * and a successful one.
 */
#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "features/customer_orders/notices/customer_order_email_helper.h"
#include "features/customer_orders/notices/customer_order_whatsapp_helper.h"
#include "features/customer_orders/notices/order_notice_sender.h"

#include "orders_on_stack.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Notices go out through the stack's messaging functions as the signed-in shop owner.
class OrderNoticesOnStack : public testing::OrdersOnStack
{
protected:
    // The base must run first, since it signs in the client both services share. Without a stack
    // it returns before making one, so this has to stop as well.
    void SetUp() override
    {
        OrdersOnStack::SetUp();
        if (noStack())
            return;
        m_sender = std::make_unique<OrderNoticeSender>(std::make_shared<EmailService>(m_client),
                                                       std::make_shared<WhatsAppService>(m_client));
    }

    // A unique number per run, so the newest outbox message to it is this test's.
    static CustomerOrderModel orderFor(ContactPreference preference)
    {
        CustomerModel customer;
        customer.name = u"Mario Rossi"_s;
        // Seven digits follow 347: a clock ending in 012345 ms with serial 3 gives 0123453. The
        // space after +39 is one reason to search the outbox by the destination the sender
        // reports, not by this text.
        customer.phoneNumber = u"+39 "_s + uniqueMobile();
        customer.email = u"ordini-%1@example.it"_s.arg(QDateTime::currentMSecsSinceEpoch());
        CustomerOrderModel order;
        order.customer = customer;
        order.productDescription = u"Cover"_s;
        order.quantity = 2;
        order.price = 100;
        order.deposit = 30;
        order.storeDisplayName = u"Centro"_s;
        order.contactPreference = preference;
        return order;
    }

    // Stays null when there is no stack.
    std::unique_ptr<OrderNoticeSender> m_sender;
};

TEST_F(OrderNoticesOnStack, WhatsAppReceiptAndArrivalLandInTheOutboxWithTheirTexts)
{
    const CustomerOrderModel order = orderFor(ContactPreference::whatsappPrimary);
    const auto receipt = testing::runTask(m_sender->sendReceipt(order));
    ASSERT_TRUE(receipt);
    EXPECT_TRUE(receipt->success) << receipt->error.value_or(QString()).toStdString();
    EXPECT_EQ(receipt->channel, OrderNotificationChannel::whatsapp);
    // The destination is the key for the outbox lookup, so an empty one ends the test here.
    ASSERT_FALSE(receipt->destination.isEmpty());
    const auto received = testing::lastMessageTo(m_stack, receipt->destination);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->body, CustomerOrderWhatsAppHelper::buildOrderReceiptMessage(order));

    // The same order goes to the same number, so the newest message must now be the arrival; the
    // receipt has to be checked before this send.
    const auto arrival = testing::runTask(m_sender->sendArrival(order));
    ASSERT_TRUE(arrival && arrival->success);
    EXPECT_EQ(testing::lastMessageTo(m_stack, arrival->destination)->body,
              CustomerOrderWhatsAppHelper::buildOrderArrivedMessage(order));
}

TEST_F(OrderNoticesOnStack, EmailArrivalLandsInTheOutboxWithSubjectAndText)
{
    const CustomerOrderModel order = orderFor(ContactPreference::email);
    const auto arrival = testing::runTask(m_sender->sendArrival(order));
    ASSERT_TRUE(arrival);
    EXPECT_TRUE(arrival->success) << arrival->error.value_or(QString()).toStdString();
    EXPECT_EQ(arrival->channel, OrderNotificationChannel::email);
    const OrderEmail expected = CustomerOrderEmailHelper::buildOrderArrivedEmail(order);
    // Looked up by the customer's address, which shows that the notice went there and not merely
    // that it was sent.
    const auto received = testing::lastMessageTo(m_stack, order.customer->email);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->subject, expected.subject);
    EXPECT_EQ(received->body, expected.text);
}

TEST_F(OrderNoticesOnStack, CallPreferencesSendNothingAndAMissingNumberFailsWithoutThrowing)
{
    // An empty result means no notice was attempted, which differs from a result with success
    // false.
    EXPECT_FALSE(testing::runTask(m_sender->sendReceipt(orderFor(ContactPreference::callPrimary))));

    // orderFor sets only the main number, so this preference has nowhere to send. The sender must
    // report that in its result, not fall back to the main number or throw out of runTask.
    CustomerOrderModel noAlternative = orderFor(ContactPreference::whatsappAlternative);
    const auto result = testing::runTask(m_sender->sendReceipt(noAlternative));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->success);
    EXPECT_TRUE(result->error);
}

} // namespace
} // namespace korvan

/*
 * Runs the arrival cubit against a live stack: the fixture stores an order, builds a cubit over
 * the order repository and a notice sender, awaits confirmArrival or retryNotification, then
 * compares the cubit's state with the row read back. Order writes and notices use different
 * sessions, so a notice can fail while the arrival is still stored. One manual clock gives both
 * the stored timestamps and the expected ones, so they can be compared exactly.
 */
#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "core/time/manual_clock.h"
#include "features/customer_orders/blocs/mark_order_arrived_cubit.h"
#include "features/customer_orders/notices/customer_order_whatsapp_helper.h"
#include "features/customer_orders/notices/order_notice_sender.h"

#include "orders_on_stack.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The arrival holder on the stack: orders written by the shop owner, notices sent through a client of
// its own, so a test can make the messaging functions refuse and then accept.
class MarkOrderArrivedOnStack : public testing::OrdersOnStack
{
protected:
    void SetUp() override
    {
        // The base part must run first, since the stack's facts and the tenant it prepares are
        // used to sign in below. Its return does not end this function, so noStack() is asked
        // before anything contacts the backend.
        OrdersOnStack::SetUp();
        if (noStack())
            return;
        m_messaging = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password);
        m_notices = std::make_shared<OrderNoticeSender>(std::make_shared<EmailService>(m_messaging),
                                                        std::make_shared<WhatsAppService>(m_messaging));
    }

    // Each call takes a new mobile number, so messages counted for that number belong to this
    // order alone. m_phone keeps only the last number: a test that stores two orders counts
    // messages for the second.
    CustomerOrderModel storedOrder(ContactPreference preference)
    {
        m_phone = uniqueMobile();
        CustomerOrderModel order = draft(u"Auricolari"_s, CustomerOrderStatus::ordered);
        order.customerId = customerId(u"giulia verdi"_s, m_phone);
        order.deposit = 20;
        order.contactPreference = preference;
        order.orderDate = m_clock->now();
        return stored(order);
    }

    // The cubit gets the record as the test holds it, not a fresh read, so it can be built even
    // for an order whose row has since been deleted.
    std::unique_ptr<MarkOrderArrivedCubit> cubitFor(const CustomerOrderModel &order)
    {
        return std::make_unique<MarkOrderArrivedCubit>(m_orders, m_notices, m_clock, order);
    }

    // Needs an order that was stored, since its id is dereferenced, and whose row still exists.
    CustomerOrderModel reread(const CustomerOrderModel &order)
    {
        return testing::runTask(m_orders->getOrderById(*order.id)).value();
    }

    QString m_phone;
    std::shared_ptr<supabase::Client> m_messaging;
    std::shared_ptr<OrderNoticeSender> m_notices;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 6, 2), QTime(10, 15)));
};

TEST_F(MarkOrderArrivedOnStack, ConfirmingStoresTheArrivalSendsTheNoticeAndStoresTheNotifiedFlag)
{
    const CustomerOrderModel order = storedOrder(ContactPreference::whatsappPrimary);
    const auto cubit = cubitFor(order);
    EXPECT_TRUE(cubit->state().sendAutoNotification);

    // The blanks around the code are part of the case: the row must end up with COD-77, without
    // them.
    testing::runTask(cubit->confirmArrival(u"  COD-77 "_s, 120.5));
    const MarkOrderArrivedState &state = cubit->state();
    EXPECT_EQ(state.step, MarkOrderArrivedStep::completed);
    ASSERT_TRUE(state.notificationResult);
    EXPECT_TRUE(state.notificationResult->success);
    EXPECT_TRUE(state.order.customerNotified);

    const CustomerOrderModel stored = reread(order);
    EXPECT_EQ(stored.status, CustomerOrderStatus::arrived);
    EXPECT_EQ(stored.externalCode, u"COD-77"_s);
    EXPECT_EQ(stored.price, 120.5);
    EXPECT_TRUE(stored.customerNotified);
    // The clock has not moved since the fixture was built, so the time of the notice equals the
    // clock's present time to the millisecond.
    EXPECT_EQ(stored.customerNotifiedAt, m_clock->now());
    // The expected text is built from the row read back, so the message has to agree with the
    // stored code and price, not just with what was typed.
    EXPECT_EQ(testing::lastMessageTo(m_stack, state.notificationResult->destination)->body,
              CustomerOrderWhatsAppHelper::buildOrderArrivedMessage(stored));
}

TEST_F(MarkOrderArrivedOnStack, ACallPreferenceOrTheSwitchOffSendsNothing)
{
    const CustomerOrderModel byPhone = storedOrder(ContactPreference::callPrimary);
    const auto call = cubitFor(byPhone);
    EXPECT_FALSE(call->state().sendAutoNotification);
    // An arrival may be confirmed without a code and with a price of 0; the step still reaches
    // completed, only without a notice result.
    testing::runTask(call->confirmArrival(QString(), 0));
    EXPECT_EQ(call->state().step, MarkOrderArrivedStep::completed);
    EXPECT_FALSE(call->state().notificationResult);
    EXPECT_FALSE(reread(byPhone).customerNotified);

    const CustomerOrderModel silenced = storedOrder(ContactPreference::whatsappPrimary);
    const auto off = cubitFor(silenced);
    // The preference alone would have switched the notice on, so the user's choice has to be made
    // before confirming.
    off->toggleSendAutoNotification(false);
    testing::runTask(off->confirmArrival(QString(), 10));
    EXPECT_FALSE(off->state().notificationResult);
    // m_phone now holds the second order's number, so this count is about the silenced order.
    // Messages are addressed to 39 followed by the stored number.
    EXPECT_EQ(testing::messageCountTo(m_stack, u"39"_s + m_phone), 0);
}

TEST_F(MarkOrderArrivedOnStack, AFailedNoticeLeavesTheOrderToNotifyAndARetryTurnsItGreen)
{
    const CustomerOrderModel order = storedOrder(ContactPreference::whatsappPrimary);
    const auto cubit = cubitFor(order);
    // A user of no company may not send: the first notice is refused.
    const QString stranger = u"estraneo-%1@example.it"_s.arg(QDateTime::currentMSecsSinceEpoch());
    m_admin->createUser(stranger, u"Password-123"_s);
    // The session changes inside the client that the notice sender already holds, so the same
    // cubit and sender go on under another user. Order writes keep their own session.
    testing::signInAgain(*m_messaging, stranger, u"Password-123"_s);

    testing::runTask(cubit->confirmArrival(u"X"_s, 50));
    ASSERT_TRUE(cubit->state().notificationResult);
    EXPECT_FALSE(cubit->state().notificationResult->success);
    EXPECT_FALSE(cubit->state().order.customerNotified);
    EXPECT_FALSE(reread(order).customerNotified);
    // The arrival is stored although its notice was refused: the failed send does not undo the
    // status.
    EXPECT_EQ(reread(order).status, CustomerOrderStatus::arrived);

    testing::signInAgain(*m_messaging, m_tenant.user.email, m_tenant.user.password);
    // The clock moves from 10:15 to 10:20, so the stored notification time can be told apart as
    // that of the retry, not of the first attempt.
    m_clock->advance(std::chrono::minutes(5));
    testing::runTask(cubit->retryNotification());
    EXPECT_EQ(cubit->state().step, MarkOrderArrivedStep::completed);
    EXPECT_TRUE(cubit->state().notificationResult->success);
    EXPECT_TRUE(cubit->state().order.customerNotified);
    EXPECT_EQ(reread(order).customerNotifiedAt, m_clock->now());
}

TEST_F(MarkOrderArrivedOnStack, ARefusedArrivalGoesBackToEditingWithTheReasonAndSendsNothing)
{
    CustomerOrderModel order = storedOrder(ContactPreference::whatsappPrimary);
    // With the row gone the update has nothing to change, which is how the arrival comes to be
    // refused.
    testing::runTask(m_orders->deleteOrder(*order.id));
    const auto cubit = cubitFor(order);
    testing::runTask(cubit->confirmArrival(u"X"_s, 50));
    EXPECT_EQ(cubit->state().step, MarkOrderArrivedStep::editing);
    EXPECT_TRUE(cubit->state().errorMessage.value_or(QString()).startsWith(
        u"Exception: Errore nell'aggiornamento dell'ordine: "_s));
    // The code X and the price 50 must not stay in the state's order after the failure: it equals
    // the record the cubit started from.
    EXPECT_EQ(cubit->state().order, order);
    EXPECT_EQ(testing::messageCountTo(m_stack, u"39"_s + m_phone), 0);
}

} // namespace
} // namespace korvan

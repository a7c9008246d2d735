/*
 * Takes an order from the clerk's confirmation to the stored arrival and, where wanted, the notice
 * to the customer. Confirming runs arrive, which stores the order and hands the stored copy to
 * notify; a retry runs notify alone, so the arrival is not written twice. Both work on copies of
 * the services and the order and give back a Notice, which the cubit turns into its completed
 * state.
 */
#include "features/customer_orders/blocs/mark_order_arrived_cubit.h"

#include "core/blocs/unit_of_work.h"
#include "core/data/app_exception.h"
#include "core/time/clock.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/notices/order_notice_sender.h"

namespace korvan {

namespace {

using Work = MarkOrderArrivedCubit::Work;
using Notice = MarkOrderArrivedCubit::Notice;

// The notice for the order and, when it went out, the customer marked notified. A flag that cannot be stored
// leaves the order notified as sent: the customer has the notice, and nothing is left for the clerk to do
// about the customer, so nothing is reported.
QCoro::Task<Notice> notify(Work work, CustomerOrderModel order)
{
    const std::optional<OrderNotificationResult> result = co_await work.notices->sendArrival(order);
    // With no result, or an unsuccessful one, the order goes back without the flag, and the caller
    // shows the outcome.
    if (!result || !result->success)
        co_return Notice{result, order};
    CustomerOrderModel notified = order;
    notified.customerNotified = true;
    notified.customerNotifiedAt = work.clock->now();
    try {
        CustomerOrderModel stored = co_await work.orders->updateOrder(notified);
        co_return Notice{result, stored};
    } catch (const std::exception &) {
        co_return Notice{result, notified};
    }
}

// The arrival stored, then, when asked and the order's channel sends by itself, the notice and its flag; a
// refused arrival throws before anything else is done.
QCoro::Task<Notice> arrive(Work work, CustomerOrderModel arrived, bool sendNotice)
{
    CustomerOrderModel stored = co_await work.orders->updateOrder(std::move(arrived));
    // The channel is judged on the order as stored, so a switch turned on for a channel without
    // automatic sending has no effect.
    if (!sendNotice || !MarkOrderArrivedCubit::sendsAutomatically(stored))
        co_return Notice{std::nullopt, stored};
    co_return co_await notify(std::move(work), std::move(stored));
}

} // namespace

// The switch starts on when the order's channel sends by itself, and off otherwise.
MarkOrderArrivedCubit::MarkOrderArrivedCubit(std::shared_ptr<CustomerOrdersRepository> orders,
                                             std::shared_ptr<OrderNoticeSender> notices, std::shared_ptr<Clock> clock,
                                             CustomerOrderModel order, QObject *parent)
    : Cubit(MarkOrderArrivedState{.order = order, .sendAutoNotification = sendsAutomatically(order)}, parent),
      m_work{.orders = std::move(orders), .notices = std::move(notices), .clock = std::move(clock)}
{
}

bool MarkOrderArrivedCubit::sendsAutomatically(const CustomerOrderModel &order)
{
    const ContactPreferenceInfo &preference = contactPreferenceInfo(order.contactPreference);
    return preference.isWhatsApp || preference.isEmail;
}

void MarkOrderArrivedCubit::toggleSendAutoNotification(bool value)
{
    MarkOrderArrivedState next = state();
    next.sendAutoNotification = value;
    emitState(next);
}

QCoro::Task<> MarkOrderArrivedCubit::confirmArrival(QString externalCode, double price)
{
    MarkOrderArrivedState submitting = state();
    submitting.step = MarkOrderArrivedStep::submitting;
    // The error and the notice result of an earlier attempt are cleared, so the sheet does not
    // show them beside the new one.
    submitting.errorMessage.reset();
    submitting.notificationResult.reset();
    emitState(submitting);

    // The changes are made on a copy: if storing fails, the state still holds the order as it was
    // handed over, and the next attempt starts from that.
    CustomerOrderModel arrived = state().order;
    arrived.status = CustomerOrderStatus::arrived;
    arrived.externalCode = externalCode.trimmed();
    arrived.price = price;
    Notice notice;
    try {
        notice = co_await unitOfWork(arrive, m_work, std::move(arrived), state().sendAutoNotification);
    } catch (const std::exception &error) {
        // Back to editing with the message, so the clerk can correct the entries and confirm
        // again.
        MarkOrderArrivedState editing = state();
        editing.step = MarkOrderArrivedStep::editing;
        editing.errorMessage = errorText(error);
        emitState(editing);
        co_return;
    }
    MarkOrderArrivedState completed = state();
    completed.step = MarkOrderArrivedStep::completed;
    completed.order = notice.order;
    completed.notificationResult = notice.result;
    emitState(completed);
}

QCoro::Task<> MarkOrderArrivedCubit::retryNotification()
{
    const MarkOrderArrivedStep step = state().step;
    // A second request while work is running is ignored, as is one for a channel that does not
    // send by itself.
    if (step == MarkOrderArrivedStep::submitting || step == MarkOrderArrivedStep::retryingNotification ||
        !sendsAutomatically(state().order))
        co_return;
    MarkOrderArrivedState retrying = state();
    retrying.step = MarkOrderArrivedStep::retryingNotification;
    emitState(retrying);

    // Failing to store the flag does not surface here, because notify catches it and returns the
    // order marked as notified.
    const Notice notice = co_await unitOfWork(notify, m_work, state().order);
    MarkOrderArrivedState completed = state();
    completed.step = MarkOrderArrivedStep::completed;
    completed.order = notice.order;
    completed.notificationResult = notice.result;
    emitState(completed);
}

} // namespace korvan

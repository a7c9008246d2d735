#include "features/customer_orders/blocs/mark_order_arrived_cubit.h"

#include "core/data/app_exception.h"
#include "core/time/clock.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/notices/order_notice_sender.h"

namespace korvan {

MarkOrderArrivedCubit::MarkOrderArrivedCubit(std::shared_ptr<CustomerOrdersRepository> orders,
                                             std::shared_ptr<OrderNoticeSender> notices, std::shared_ptr<Clock> clock,
                                             CustomerOrderModel order, QObject *parent)
    : Cubit(MarkOrderArrivedState{.order = order, .sendAutoNotification = sendsAutomatically(order)}, parent),
      m_orders(std::move(orders)),
      m_notices(std::move(notices)),
      m_clock(std::move(clock))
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
    const HolderGuard alive = guard();
    MarkOrderArrivedState submitting = state();
    submitting.step = MarkOrderArrivedStep::submitting;
    submitting.errorMessage.reset();
    submitting.notificationResult.reset();
    emitState(submitting);

    CustomerOrderModel arrived = state().order;
    arrived.status = CustomerOrderStatus::arrived;
    arrived.externalCode = externalCode.trimmed();
    arrived.price = price;
    CustomerOrderModel stored;
    try {
        stored = co_await m_orders->updateOrder(arrived);
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        MarkOrderArrivedState editing = state();
        editing.step = MarkOrderArrivedStep::editing;
        editing.errorMessage = errorText(error);
        emitState(editing);
        co_return;
    }
    if (!alive)
        co_return;
    Notice notice{std::nullopt, stored};
    if (state().sendAutoNotification && sendsAutomatically(stored))
        notice = co_await notify(stored);
    if (!alive)
        co_return;
    MarkOrderArrivedState completed = state();
    completed.step = MarkOrderArrivedStep::completed;
    completed.order = notice.order;
    completed.notificationResult = notice.result;
    emitState(completed);
}

QCoro::Task<> MarkOrderArrivedCubit::retryNotification()
{
    const MarkOrderArrivedStep step = state().step;
    if (step == MarkOrderArrivedStep::submitting || step == MarkOrderArrivedStep::retryingNotification ||
        !sendsAutomatically(state().order))
        co_return;
    const HolderGuard alive = guard();
    MarkOrderArrivedState retrying = state();
    retrying.step = MarkOrderArrivedStep::retryingNotification;
    emitState(retrying);

    const Notice notice = co_await notify(state().order);
    if (!alive)
        co_return;
    MarkOrderArrivedState completed = state();
    completed.step = MarkOrderArrivedStep::completed;
    completed.order = notice.order;
    completed.notificationResult = notice.result;
    emitState(completed);
}

QCoro::Task<MarkOrderArrivedCubit::Notice> MarkOrderArrivedCubit::notify(CustomerOrderModel order)
{
    const HolderGuard alive = guard();
    const std::optional<OrderNotificationResult> result = co_await m_notices->sendArrival(order);
    // A sheet closed while the notice went out takes its holder with it: the clock and the order store with it.
    if (!alive || !result || !result->success)
        co_return Notice{result, order};
    CustomerOrderModel notified = order;
    notified.customerNotified = true;
    notified.customerNotifiedAt = m_clock->now();
    try {
        CustomerOrderModel stored = co_await m_orders->updateOrder(notified);
        co_return Notice{result, stored};
    } catch (const std::exception &) {
        // The customer has the notice: the sheet says so, though the stored order still reads as one to
        // notify. Nothing is reported, as there is nothing left for the clerk to do about the customer.
        co_return Notice{result, notified};
    }
}

} // namespace korvan

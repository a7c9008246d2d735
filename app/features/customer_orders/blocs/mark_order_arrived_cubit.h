#pragma once

#include "core/blocs/cubit.h"
#include "core/blocs/unit_value.h"
#include "features/customer_orders/models/customer_order_model.h"
#include "features/customer_orders/models/order_notification_result.h"

#include <QString>

#include <memory>
#include <optional>

namespace korvan {

class Clock;
class CustomerOrdersRepository;
class OrderNoticeSender;

enum class MarkOrderArrivedStep { editing, submitting, retryingNotification, completed };

struct MarkOrderArrivedState
{
    MarkOrderArrivedStep step = MarkOrderArrivedStep::editing;
    // As handed over while editing; as stored once completed.
    CustomerOrderModel order;
    bool sendAutoNotification = false;
    std::optional<OrderNotificationResult> notificationResult;
    std::optional<QString> errorMessage;

    bool operator==(const MarkOrderArrivedState &) const = default;
};

// The arrival of one ordered product: stores the cash-desk code, the price and the status, tells the
// customer on the preferred channel and lets a failed notice be sent again. The order reads as notified
// once the notice went out, even when the flag could not be stored. The arrival, its notice and its flag
// are one unit, finished also when the sheet closes while it runs.
class MarkOrderArrivedCubit final : public Cubit<MarkOrderArrivedState>
{
    Q_OBJECT
public:
    MarkOrderArrivedCubit(std::shared_ptr<CustomerOrdersRepository> orders, std::shared_ptr<OrderNoticeSender> notices,
                          std::shared_ptr<Clock> clock, CustomerOrderModel order, QObject *parent = nullptr);

    void toggleSendAutoNotification(bool value);
    QCoro::Task<> confirmArrival(QString externalCode, double price);
    QCoro::Task<> retryNotification();

    // Whether the order's preferred channel is one the program sends on by itself.
    [[nodiscard]] static bool sendsAutomatically(const CustomerOrderModel &order);

    // What the arrival's work is done with, copied into it: it runs to its end when the sheet closes meanwhile.
    struct Work
    {
        std::shared_ptr<CustomerOrdersRepository> orders;
        std::shared_ptr<OrderNoticeSender> notices;
        std::shared_ptr<Clock> clock;
    };
    // The notice's outcome and the order with the notified flag (as stored, or as sent when the flag could not
    // be stored).
    struct Notice
    {
        std::optional<OrderNotificationResult> result;
        CustomerOrderModel order;
    };

private:
    Work m_work;
};

template<>
inline constexpr bool kUnitValue<MarkOrderArrivedCubit::Work> = true;

} // namespace korvan

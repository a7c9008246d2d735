#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace korvan {

// The road of an order from the counter to the hand-over; stored as text in customer_orders.status.
enum class CustomerOrderStatus { toOrder, ordered, arrived, delivered, cancelled };

inline constexpr std::array<CustomerOrderStatus, 5> kCustomerOrderStatuses{
    CustomerOrderStatus::toOrder, CustomerOrderStatus::ordered, CustomerOrderStatus::arrived,
    CustomerOrderStatus::delivered, CustomerOrderStatus::cancelled};

[[nodiscard]] QString customerOrderStatusValue(CustomerOrderStatus status);
[[nodiscard]] QString customerOrderStatusLabel(CustomerOrderStatus status);
// Blank, absent or unknown text gives toOrder; the stored value and the member name both match, in any case.
[[nodiscard]] CustomerOrderStatus customerOrderStatusFromString(const std::optional<QString> &text);

// The order list's quick filter; cancelled orders have none of their own and show only under all.
enum class CustomerOrderQuickFilter { active, toOrder, ordered, arrived, delivered, all };

inline constexpr std::array<CustomerOrderQuickFilter, 6> kCustomerOrderQuickFilters{
    CustomerOrderQuickFilter::active,  CustomerOrderQuickFilter::toOrder,   CustomerOrderQuickFilter::ordered,
    CustomerOrderQuickFilter::arrived, CustomerOrderQuickFilter::delivered, CustomerOrderQuickFilter::all};

[[nodiscard]] QString customerOrderQuickFilterLabel(CustomerOrderQuickFilter filter);
// The stored statuses the filter keeps; empty for all, which filters nothing.
[[nodiscard]] QStringList dbStatuses(CustomerOrderQuickFilter filter);

} // namespace korvan

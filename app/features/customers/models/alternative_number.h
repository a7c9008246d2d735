#pragma once

#include "features/customers/models/customer_model.h"

#include <QString>

#include <optional>

namespace korvan {

// The customer as it should be stored after an order or ticket was saved with its own alternative number:
// that number, trimmed, when the customer holds another one; none when there is nothing to write (no
// stored customer, no number, or the same number already).
[[nodiscard]] std::optional<CustomerModel> customerWithAlternativeNumber(const std::optional<CustomerModel> &customer,
                                                                         const std::optional<QString> &number);

} // namespace korvan

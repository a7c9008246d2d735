/*
 * Compares both numbers trimmed and answers a changed copy, leaving the input untouched. With 333
 * stored, a typed " 333 " gives none and 334 gives a copy holding 334; a blank number never erases
 * the stored one.
 */
#include "features/customers/models/alternative_number.h"

namespace korvan {

std::optional<CustomerModel> customerWithAlternativeNumber(const std::optional<CustomerModel> &customer,
                                                           const std::optional<QString> &number)
{
    if (!customer || !customer->id)
        return std::nullopt;
    const QString trimmed = number.value_or(QString()).trimmed();
    if (trimmed.isEmpty() || trimmed == customer->alternativePhoneNumber.trimmed())
        return std::nullopt;
    CustomerModel changed = *customer;
    changed.alternativePhoneNumber = trimmed;
    return changed;
}

} // namespace korvan

#pragma once

// What other features use of the customers: the customer section of their forms, with the registry's
// services behind it. Their forms include this, never the feature's ui or blocs folders.

#include "features/customers/ui/shared_customer_section.h"

namespace korvan {

// What a customer section needs, taken from the registry.
[[nodiscard]] CustomerSectionServices customerSectionServices();

// Reads the register's active customers again into the list every picker shares: a form that embeds the
// section asks for it when it opens, so the picker starts from everyone.
void reloadPickerCustomers();

} // namespace korvan

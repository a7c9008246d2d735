#pragma once

#include "core/modules/feature_module.h"
#include "core/widgets/shared_forms/customer_section/shared_customer_section.h"

namespace korvan {

// The customer register: its repository, the list shared by every picker, the list, form and detail
// pages and the menu entry "Clienti".
[[nodiscard]] FeatureModule customersModule();

// What a customer section needs, taken from the registry: the forms that embed it use this.
[[nodiscard]] CustomerSectionServices customerSectionServices();

} // namespace korvan

#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// The customer register: its repository, the list shared by every picker, the list, form and detail
// pages and the menu entry "Clienti".
[[nodiscard]] FeatureModule customersModule();

} // namespace korvan

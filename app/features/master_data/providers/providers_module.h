#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// The providers: their repository, the application-wide provider lists, the provider list and form
// pages and the menu entry "Fornitori".
[[nodiscard]] FeatureModule providersModule();

} // namespace korvan

#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// The company's registers under "/master-data": stores, staff, products and providers, and the hub
// that leads to them.
[[nodiscard]] FeatureModule masterDataModule();

} // namespace korvan

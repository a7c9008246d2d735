#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// The company's stores: their repository, the shared stores holder loaded at sign-in, and the stores
// page under "/master-data/stores".
[[nodiscard]] FeatureModule storeModule();

} // namespace korvan

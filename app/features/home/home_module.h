#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// The page at "/" inside the shell and its "Dashboard" entry.
[[nodiscard]] FeatureModule homeModule();

} // namespace korvan

#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// Timelines: their repository and the one timeline holder every ticket page shares.
[[nodiscard]] FeatureModule trackingModule();

} // namespace korvan

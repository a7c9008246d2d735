#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// Timelines: their repository. Each ticket page makes its own timeline holder over it.
[[nodiscard]] FeatureModule trackingModule();

} // namespace korvan

#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// Sales operations: their repository with its change stream.
[[nodiscard]] FeatureModule operationsModule();

} // namespace korvan

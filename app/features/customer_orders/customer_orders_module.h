#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// Customer orders: their repository with its change stream, the notices sender and the list holder.
[[nodiscard]] FeatureModule customerOrdersModule();

} // namespace korvan

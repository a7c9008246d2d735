#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// The catalogue of brands and models: its repository, the program-wide holder, the products page and
// its menu entry.
[[nodiscard]] FeatureModule productsModule();

} // namespace korvan

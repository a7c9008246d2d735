#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// Monthly store targets: their repository and the progress computation every target view shares.
[[nodiscard]] FeatureModule targetsModule();

} // namespace korvan

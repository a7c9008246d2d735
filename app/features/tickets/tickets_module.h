#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// Repair tickets: their repository with its change stream.
[[nodiscard]] FeatureModule ticketsModule();

} // namespace korvan

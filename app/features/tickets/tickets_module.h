#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// Repair tickets: their repository with its change stream, their receipt and label and the printer of both.
[[nodiscard]] FeatureModule ticketsModule();

} // namespace korvan

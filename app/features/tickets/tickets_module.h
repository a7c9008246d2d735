#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// Repair tickets: their repository with its change stream, the shared ticket list and its page, and the
// technician's workbench.
[[nodiscard]] FeatureModule ticketsModule();

} // namespace korvan

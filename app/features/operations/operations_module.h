#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// Sales operations: their repository with its change stream, and the list of the whole run with its page.
[[nodiscard]] FeatureModule operationsModule();

} // namespace korvan

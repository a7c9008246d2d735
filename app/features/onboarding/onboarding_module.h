#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// The first company, store and staff member of a new account.
[[nodiscard]] FeatureModule onboardingModule();

} // namespace korvan

#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// Sign-in, sign-up and the password link's page, with the application-wide authentication holder.
[[nodiscard]] FeatureModule authModule();

} // namespace korvan

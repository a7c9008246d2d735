#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// The staff register: its repository, the application-wide staff holder and the register's page.
[[nodiscard]] FeatureModule staffModule();

} // namespace korvan

#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// The hub of the company's registers at "/master-data"; each register's module adds its own route below it.
[[nodiscard]] FeatureModule masterDataModule();

} // namespace korvan

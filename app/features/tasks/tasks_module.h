#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// Staff tasks: the repository, the task list and editor pages and the menu entry.
[[nodiscard]] FeatureModule tasksModule();

} // namespace korvan

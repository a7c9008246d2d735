#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// Staff tasks: the repository, the task list page and its menu entry.
[[nodiscard]] FeatureModule tasksModule();

} // namespace korvan

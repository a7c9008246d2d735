#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// The settings page with its appearance and reminder pages, single-user mode and the staff member's
// default reminders.
[[nodiscard]] FeatureModule settingsModule();

} // namespace korvan

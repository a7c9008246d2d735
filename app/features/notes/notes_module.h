#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// The post-it notes: their repository, the notes holder kept for the whole run, the board under
// "/notes" and the editor under "/notes/edit/:id".
[[nodiscard]] FeatureModule notesModule();

} // namespace korvan

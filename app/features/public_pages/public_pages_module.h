#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// The public pages' routes (upload, upload-success, financing): on the desktop each opens the same
// location on the public address in the system browser. Registers the maker of the records' phone-upload
// links, which lead to those pages.
[[nodiscard]] FeatureModule publicPagesModule();

} // namespace korvan

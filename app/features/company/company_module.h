#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// The company's repository, which the session load and onboarding read and write through, the
// numbering of its documents and the company settings page.
[[nodiscard]] FeatureModule companyModule();

} // namespace korvan

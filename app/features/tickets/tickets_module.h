#pragma once

#include "core/modules/feature_module.h"

namespace korvan {

// Repair tickets: their repository with its change stream, the shared ticket list and its page, the
// technician's workbench, and the receipt and label of a ticket with the printer of both.
[[nodiscard]] FeatureModule ticketsModule();

} // namespace korvan

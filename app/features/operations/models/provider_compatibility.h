#pragma once

#include "features/master_data/providers/models/provider_model.h"
#include "features/operations/models/operation_type.h"

namespace korvan::ProviderCompatibility {

// Whether the provider can serve an operation line of that type.
[[nodiscard]] bool supportsOperationType(const ProviderModel &provider, OperationType type);

} // namespace korvan::ProviderCompatibility

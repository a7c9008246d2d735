#pragma once

#include "core/modules/feature_module.h"

#include <QString>

#include <memory>
#include <optional>

namespace korvan {

class DashboardTargetProgressCubit;

// Monthly store targets: their repository, the progress computation every target view shares, and the
// list, detail and editor pages.
[[nodiscard]] FeatureModule targetsModule();

// The home card's holder over the registry's repositories, for the given session ids of this moment.
[[nodiscard]] std::shared_ptr<DashboardTargetProgressCubit> makeDashboardTargetProgressCubit(
    std::optional<QString> companyId, std::optional<QString> staffId, std::optional<QString> storeId);

} // namespace korvan

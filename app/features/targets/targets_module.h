#pragma once

#include "core/modules/feature_module.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace korvan {

class AppRouter;
class DashboardTargetHeroCard;
class DashboardTargetProgressCubit;

// Monthly store targets: their repository, the progress computation every target view shares, and the
// list, detail and editor pages.
[[nodiscard]] FeatureModule targetsModule();

// The home card's holder over the registry's repositories, for the given session ids of this moment.
[[nodiscard]] std::shared_ptr<DashboardTargetProgressCubit>
makeDashboardTargetProgressCubit(std::optional<QString> companyId, std::optional<QString> staffId,
                                 std::optional<QString> storeId);

// The home card over that holder, leading to the target's detail, the target list and a category's
// operations through the router.
[[nodiscard]] DashboardTargetHeroCard *
makeDashboardTargetHeroCard(AppRouter &router, std::shared_ptr<DashboardTargetProgressCubit> cubit, QWidget *parent);

} // namespace korvan

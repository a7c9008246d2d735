#pragma once

#include "features/targets/models/target_model.h"
#include "features/targets/models/target_progress_model.h"

#include <QString>

#include <optional>

namespace korvan {

enum class DashboardTargetProgressStatus { initial, loading, success, noTarget, failure };

// The home card's target of the month for the current store, its progress and whose share it shows.
struct DashboardTargetProgressState
{
    DashboardTargetProgressStatus status = DashboardTargetProgressStatus::initial;
    std::optional<TargetModel> target;
    std::optional<TargetProgressModel> progress;
    std::optional<QString> currentStaffId;
    std::optional<QString> errorMessage;

    // The member's own entry (the current member by default); none without progress or entry.
    [[nodiscard]] std::optional<TargetProgressModel> getStaffProgress(std::optional<QString> staffId = {}) const;
    // The member's own entry, else an equal share of the store's quotas over every staff share of the
    // target (at least one) with nothing sold yet; the empty progress before any load.
    [[nodiscard]] TargetProgressModel getEffectiveStaffProgress(const std::optional<QString> &staffId,
                                                                const std::optional<QString> &staffName) const;

    bool operator==(const DashboardTargetProgressState &) const = default;
};

} // namespace korvan

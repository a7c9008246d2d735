/*
 * Answers whose progress the card shows, working only from what the state already holds. The plain
 * lookup returns a member's own entry; the effective one tries that first and, when there is none,
 * derives an entry by dividing the store's quotas.
 */
#include "features/targets/blocs/dashboard_target_progress_state.h"

#include <algorithm>
#include <cmath>

namespace korvan {

std::optional<TargetProgressModel> DashboardTargetProgressState::getStaffProgress(std::optional<QString> staffId) const
{
    // An explicitly given id wins over the current member's; with neither there is nobody to look
    // up.
    const std::optional<QString> id = staffId ? staffId : currentStaffId;
    if (!progress || !id)
        return std::nullopt;
    const TargetProgressModel *entry = progress->staff(*id);
    return entry ? std::optional(*entry) : std::nullopt;
}

TargetProgressModel
DashboardTargetProgressState::getEffectiveStaffProgress(const std::optional<QString> &staffId,
                                                        const std::optional<QString> &staffName) const
{
    if (std::optional<TargetProgressModel> own = getStaffProgress(staffId))
        return std::move(*own);
    if (!progress)
        return {};
    // Every share counts here, also an inactive member's: the card divides as the editor did.
    const double divisor = std::max<double>(target ? static_cast<double>(target->individualTargets.size()) : 1.0, 1.0);
    // Rounds to the nearest whole, so the shares need not add up to the quota: 200 over 3 shares
    // gives 67 each, 201 in all. Without a target the divisor is 1 and the whole quota is taken.
    const auto share = [divisor](qint64 quota) { return static_cast<qint64>(std::round(quota / divisor)); };
    TargetProgressModel derived{.targetId = progress->targetId,
                                .storeId = progress->storeId,
                                .staffId = staffId,
                                .staffName = staffName,
                                .totalWorkingDays = progress->totalWorkingDays,
                                .elapsedWorkingDays = progress->elapsedWorkingDays,
                                .remainingWorkingDays = progress->remainingWorkingDays};
    // Runs over the store's categories, so the derived entry has the same ones in the same order.
    for (const CategoryProgress &store : progress->categories)
        derived.categories.append(CategoryProgress::calculate(
            store.key, store.label, 0, share(store.targetS1), share(store.targetS2), progress->elapsedWorkingDays,
            progress->remainingWorkingDays, progress->totalWorkingDays));
    return derived;
}

} // namespace korvan

#pragma once

#include "core/blocs/cubit.h"
#include "core/blocs/unit_value.h"
#include "core/time/clock.h"
#include "features/targets/blocs/target_form_state.h"

#include <QHash>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace korvan {

class StaffCubit;
class StaffRepository;
class TargetsRepository;

// What the editor reads and writes: the active staff of a store, and the two saves of a target.
struct TargetFormSources
{
    // Always ends with a list: a failed read falls back to the company's active staff.
    std::function<QCoro::Task<std::vector<StaffMemberModel>>(QString companyId, QString storeId)> loadStoreStaff;
    std::function<QCoro::Task<TargetModel>(TargetModel target)> saveStoreTarget;
    std::function<QCoro::Task<std::vector<IndividualTargetModel>>(std::vector<IndividualTargetModel> shares)>
        saveIndividualTargets;
    std::function<QCoro::Task<>(QString targetId)> removeIndividualTargets;

    // The store's staff through the application-wide staff holder (so it also becomes the holder's
    // current store staff), the saves through the targets repository.
    [[nodiscard]] static TargetFormSources over(std::shared_ptr<TargetsRepository> targets,
                                                std::shared_ptr<StaffRepository> staffRepository,
                                                std::shared_ptr<StaffCubit> staff);
};

template<>
inline constexpr bool kUnitValue<TargetFormSources> = true;

// The target editor's holder: every edit at once, the split of the store's quotas by weights, and the
// save of the store target followed by its staff shares, which runs to its end also when the editor is left.
class TargetFormCubit final : public Cubit<TargetFormState>
{
    Q_OBJECT
public:
    TargetFormCubit(TargetFormSources sources, std::shared_ptr<Clock> clock, QObject *parent = nullptr);

    // Without a target, a new one for the current month of the given store.
    QCoro::Task<> init(QString companyId, QString storeId, std::optional<TargetModel> target);
    // Another store drops the previous store's shares: each member of the new one starts blank.
    QCoro::Task<> setStore(QString storeId);
    void setDateRange(const QDateTime &start, const QDateTime &end);
    void setDescription(const QString &text);
    void updateStoreMetrics(const TargetMetrics &metrics);
    void updateIndividualMetrics(const QString &staffId, const TargetMetrics &metrics);
    // Each member's quotas become the store's times its share of the positive weights, rounded down;
    // the remainders go to nobody.
    void distributeMetrics(const QHash<QString, double> &weights);
    // True only when this call stored the target and its shares; a save already running answers false.
    QCoro::Task<bool> save();

private:
    [[nodiscard]] static std::vector<IndividualTargetModel>
    sharesFor(const std::vector<StaffMemberModel> &staff, const TargetModel &target, const QString &companyId);

    TargetFormSources m_sources;
    std::shared_ptr<Clock> m_clock;
};

} // namespace korvan

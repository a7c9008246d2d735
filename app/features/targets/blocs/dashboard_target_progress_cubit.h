#pragma once

#include "core/blocs/cubit.h"
#include "core/time/clock.h"
#include "features/targets/blocs/dashboard_target_progress_state.h"
#include "features/targets/blocs/target_change_streams.h"

#include <QDateTime>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

class OperationsRepository;
class TargetsRepository;
class TargetProgressService;

// Where the card's data comes from: the month's target of a store, its progress, and the change streams
// (targets, operations) after whose events the card reloads.
struct DashboardTargetSources
{
    // Raises when the read fails: a failed read is not a month without target.
    std::function<QCoro::Task<std::optional<TargetModel>>(QDateTime month, QString storeId)> targetForMonth;
    std::function<QCoro::Task<TargetProgressModel>(TargetModel target, QDateTime now)> progressOf;
    std::vector<ChangeStream> changeStreams;

    // The targets repository and the progress service, listening to the operations' change stream first,
    // then to the targets'.
    [[nodiscard]] static DashboardTargetSources over(std::shared_ptr<TargetsRepository> targets,
                                                     std::shared_ptr<OperationsRepository> operations,
                                                     std::shared_ptr<TargetProgressService> progress);
};

// The home card's holder: the current month's target of the session's store and its progress, kept fresh
// by the change streams and a 45-second timer while it listens. Loads other than the first of
// startListening are silent; an older load that ends after a newer one changes nothing.
class DashboardTargetProgressCubit final : public Cubit<DashboardTargetProgressState>
{
public:
    static constexpr std::chrono::seconds kRefreshInterval{45};

    DashboardTargetProgressCubit(DashboardTargetSources sources, std::shared_ptr<Clock> clock,
                                 std::optional<QString> companyId, std::optional<QString> staffId,
                                 std::optional<QString> storeId, QObject *parent = nullptr);
    ~DashboardTargetProgressCubit() override;

    void startListening();
    void stopListening();
    // Takes over the ids given that differ from the held ones (none never clears one) and then reloads.
    void updateContext(const std::optional<QString> &companyId, const std::optional<QString> &staffId,
                       const std::optional<QString> &storeId);
    void close() override;

private:
    void loadSilently();
    QCoro::Task<> load(quint64 generation);
    void applyIfLatest(quint64 generation, DashboardTargetProgressState next);

    DashboardTargetSources m_sources;
    std::shared_ptr<Clock> m_clock;
    std::optional<QString> m_companyId;
    std::optional<QString> m_staffId;
    std::optional<QString> m_storeId;
    std::vector<QMetaObject::Connection> m_subscriptions;
    std::unique_ptr<ClockTimer> m_timer;
    quint64 m_started = 0;
    quint64 m_applied = 0;
};

} // namespace korvan

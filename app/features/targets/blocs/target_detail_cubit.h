#pragma once

#include "core/blocs/cubit.h"
#include "core/time/clock.h"
#include "features/targets/blocs/target_change_streams.h"
#include "features/targets/models/target_model.h"
#include "features/targets/models/target_progress_model.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace korvan {

class OperationsRepository;
class TargetProgressService;
class TargetsRepository;

enum class TargetDetailStatus { initial, loading, ready, failure };

struct TargetDetailState
{
    TargetDetailStatus status = TargetDetailStatus::initial;
    TargetModel target;
    std::optional<TargetProgressModel> progress;
    std::optional<QString> errorMessage;

    bool operator==(const TargetDetailState &) const = default;
};

struct TargetDetailSources
{
    // The stored target with this id, with its store and shares; none once it is gone.
    std::function<QCoro::Task<std::optional<TargetModel>>(QString id)> targetById;
    std::function<QCoro::Task<TargetProgressModel>(TargetModel target, QDateTime now)> progressOf;
    std::vector<ChangeStream> changeStreams;

    [[nodiscard]] static TargetDetailSources over(std::shared_ptr<TargetsRepository> targets,
                                                  std::shared_ptr<OperationsRepository> operations,
                                                  std::shared_ptr<TargetProgressService> progress);
};

// One target's progress for its detail page, recomputed after every change of targets or operations.
// After a targets change the target is read again by its id, so quotas saved meanwhile are shown.
class TargetDetailCubit final : public Cubit<TargetDetailState>
{
    Q_OBJECT
public:
    TargetDetailCubit(TargetDetailSources sources, std::shared_ptr<Clock> clock, TargetModel target,
                      QObject *parent = nullptr);
    ~TargetDetailCubit() override;

    QCoro::Task<> init();
    // Computes the progress of the target as held; a failure keeps the last progress and says why.
    QCoro::Task<> refresh();
    void close() override;

private:
    QCoro::Task<> rereadThenRefresh();

    TargetDetailSources m_sources;
    std::shared_ptr<Clock> m_clock;
    std::vector<QMetaObject::Connection> m_subscriptions;
    quint64 m_started = 0;
    quint64 m_applied = 0;
};

} // namespace korvan

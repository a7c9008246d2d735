#pragma once

#include "core/blocs/list_cubit.h"
#include "core/time/clock.h"
#include "features/targets/blocs/target_change_streams.h"
#include "features/targets/models/target_model.h"
#include "features/targets/models/target_progress_model.h"

#include <QDateTime>
#include <QHash>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace korvan {

class OperationsRepository;
class TargetProgressService;
class TargetsRepository;

// What the target list shows beside the targets, read with them.
struct TargetListExtras
{
    // By target id, one per listed target with an id.
    QHash<QString, TargetProgressModel> progressMap;
    // The store of the listed targets; none lists every store.
    std::optional<QString> selectedStoreId;

    bool operator==(const TargetListExtras &) const = default;
};

// The targets, newest period first, read whole.
using TargetListState = ListState<TargetModel, std::monostate, TargetListExtras>;

// What the list reads, deletes and follows.
struct TargetListSources
{
    // The session's company now; none when nobody is signed in.
    std::function<std::optional<QString>()> companyId;
    std::function<QCoro::Task<std::vector<TargetModel>>(std::optional<QString> storeId)> targetsOf;
    // By target id, one per target with an id, all read at once.
    std::function<QCoro::Task<QHash<QString, TargetProgressModel>>(std::vector<TargetModel> targets, QDateTime now)>
        progressOfEach;
    std::function<QCoro::Task<>(QString id)> deleteTarget;
    std::vector<ChangeStream> changeStreams;

    [[nodiscard]] static TargetListSources over(std::function<std::optional<QString>()> companyId,
                                                std::shared_ptr<TargetsRepository> targets,
                                                std::shared_ptr<OperationsRepository> operations,
                                                std::shared_ptr<TargetProgressService> progress);
};

// The company's store targets with the live progress of each, limited to one store or not, reloaded
// after every change of targets or operations. A burst of changes makes one reload, at most
// kCoalesceDelay after its first event. The store chosen becomes the list's once its targets are read.
class TargetListCubit final : public ListCubit<TargetModel, std::monostate, TargetListExtras>
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCoalesceDelay{300};

    TargetListCubit(TargetListSources sources, std::shared_ptr<Clock> clock, QObject *parent = nullptr);
    ~TargetListCubit() override;

    // No choice reloads the current selection; an empty text chooses every store; else that store.
    QCoro::Task<> loadTargets(std::optional<QString> storeChoice = std::nullopt);
    // True once deleted; the change stream then reloads the list. A failure keeps the list and says why.
    QCoro::Task<bool> deleteTarget(QString id);
    void close() override;

private:
    QCoro::Task<Answer> readTargets(std::optional<QString> storeId);

    TargetListSources m_sources;
    std::shared_ptr<Clock> m_clock;
    std::vector<QMetaObject::Connection> m_subscriptions;
    std::unique_ptr<ClockTimer> m_coalesce;
    // The store the next read is for.
    std::optional<QString> m_storeToRead;
};

} // namespace korvan

#include "features/targets/blocs/target_list_cubit.h"

#include "core/data/app_exception.h"
#include "features/targets/data/targets_repository.h"
#include "features/targets/services/target_progress_service.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

TargetListSources TargetListSources::over(std::function<std::optional<QString>()> companyId,
                                          std::shared_ptr<TargetsRepository> targets,
                                          std::shared_ptr<OperationsRepository> operations,
                                          std::shared_ptr<TargetProgressService> progress)
{
    return {
        .companyId = std::move(companyId),
        .targetsOf = [targets](std::optional<QString> storeId) { return targets->getStoreTargets(std::move(storeId)); },
        .progressOf =
            [progress](TargetModel target, QDateTime now) {
                return progress->calculateTargetProgress(std::move(target), std::move(now));
            },
        .deleteTarget = [targets](QString id) { return targets->deleteStoreTarget(std::move(id)); },
        .changeStreams = targetProgressChangeStreams(targets, operations),
    };
}

TargetListCubit::TargetListCubit(TargetListSources sources, std::shared_ptr<Clock> clock, QObject *parent)
    : Cubit(TargetListState{}, parent), m_sources(std::move(sources)), m_clock(std::move(clock))
{
    m_coalesce = m_clock->createTimer([this] { (void)loadTargets(); });
    m_subscriptions = subscribeAll(m_sources.changeStreams, this, [this] {
        if (!m_coalesce->isActive())
            m_coalesce->start(kCoalesceDelay);
    });
}

TargetListCubit::~TargetListCubit()
{
    disconnectAll(m_subscriptions);
}

QCoro::Task<> TargetListCubit::loadTargets(std::optional<QString> storeChoice)
{
    if (isClosed())
        co_return;
    const std::optional<QString> companyId = m_sources.companyId();
    if (!companyId || companyId->isEmpty()) {
        TargetListState failed = state();
        failed.status = TargetListStatus::failure;
        failed.errorMessage = u"Nessuna azienda associata alla sessione"_s;
        emitState(std::move(failed));
        co_return;
    }
    const quint64 generation = ++m_started;
    TargetListState loading = state();
    loading.status = TargetListStatus::loading;
    loading.errorMessage.reset();
    emitState(std::move(loading));
    std::optional<QString> storeId = state().selectedStoreId;
    if (storeChoice)
        storeId = storeChoice->isEmpty() ? std::nullopt : storeChoice;
    const HolderGuard alive = guard();
    const QDateTime now = m_clock->now();
    TargetListState next = state();
    try {
        std::vector<TargetModel> targets = co_await m_sources.targetsOf(storeId);
        QHash<QString, TargetProgressModel> progress;
        for (const TargetModel &target : targets) {
            if (!alive || generation < m_applied)
                co_return;
            if (target.id)
                progress.insert(*target.id, co_await m_sources.progressOf(target, now));
        }
        if (!alive)
            co_return;
        next = state();
        next.status = TargetListStatus::success;
        next.targets = std::move(targets);
        next.progressMap = std::move(progress);
        next.selectedStoreId = storeId;
        next.errorMessage.reset();
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        next = state();
        next.status = TargetListStatus::failure;
        next.errorMessage = errorText(error);
    }
    // A load started later has already shown its list: this older one changes nothing.
    if (generation < m_applied)
        co_return;
    m_applied = generation;
    emitState(std::move(next));
}

QCoro::Task<bool> TargetListCubit::deleteTarget(QString id)
{
    const HolderGuard alive = guard();
    try {
        co_await m_sources.deleteTarget(id);
        co_return bool(alive);
    } catch (const std::exception &error) {
        if (!alive)
            co_return false;
        TargetListState failed = state();
        failed.status = TargetListStatus::failure;
        failed.errorMessage = u"Errore durante l'eliminazione del target: "_s + errorText(error);
        emitState(std::move(failed));
    }
    co_return false;
}

void TargetListCubit::close()
{
    disconnectAll(m_subscriptions);
    m_coalesce->stop();
    Cubit::close();
}

} // namespace korvan

/*
 * Drives the list of store targets: it asks for the targets, then for their progress, and
 * publishes both as one answer. Changes arriving on the streams start a short timer whose end
 * calls loadTargets, which settles the store to read and hands over to the base list. The base
 * list then calls back into readTargets. Deleting changes no rows here, since the reload that
 * follows the change does that. The store to read and the generation number are what link these
 * steps.
 */
#include "features/targets/blocs/target_list_cubit.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "features/targets/data/targets_repository.h"
#include "features/targets/services/target_progress_service.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// The lambdas hold shared pointers, so the repository and the progress service live as long as any
// copy of these sources.
TargetListSources TargetListSources::over(std::function<std::optional<QString>()> companyId,
                                          std::shared_ptr<TargetsRepository> targets,
                                          std::shared_ptr<OperationsRepository> operations,
                                          std::shared_ptr<TargetProgressService> progress)
{
    return {
        .companyId = std::move(companyId),
        .targetsOf = [targets](std::optional<QString> storeId) { return targets->getStoreTargets(std::move(storeId)); },
        .progressOfEach =
            [progress](std::vector<TargetModel> listed, QDateTime now) {
                return progress->calculateTargetsProgress(std::move(listed), std::move(now));
            },
        .deleteTarget = [targets](QString id) { return targets->deleteStoreTarget(std::move(id)); },
        .changeStreams = targetProgressChangeStreams(targets, operations),
    };
}

// The base receives a lambda over this before m_storeToRead exists, so it must run only from a
// later load, not while the base is being built.
TargetListCubit::TargetListCubit(TargetListSources sources, std::shared_ptr<Clock> clock, QObject *parent)
    : ListCubit([this](ListQuery<std::monostate>) { return readTargets(m_storeToRead); }, ListOptions{}, {}, parent),
      m_sources(std::move(sources)),
      m_clock(std::move(clock))
{
    m_coalesce = m_clock->createTimer([this] { launch(loadTargets()); });
    m_subscriptions = subscribeAll(m_sources.changeStreams, this, [this] {
        // A running timer is not restarted: changes at 0, 100 and 250 ms give one reload at 300
        // ms, where restarting would push it to 550 ms and steady changes could delay it forever.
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
        failed.status = ListStatus::error;
        failed.error = u"Nessuna azienda associata alla sessione"_s;
        emitState(std::move(failed));
        co_return;
    }
    // Starts again from the store on show, so a choice whose read failed is not kept: with A
    // listed and B failed, the next reload without a choice reads A.
    m_storeToRead = state().selectedStoreId;
    if (storeChoice)
        m_storeToRead = storeChoice->isEmpty() ? std::nullopt : storeChoice;
    co_await load();
}

// A read that a newer one has overtaken, or whose list has closed, stops before the progress: its answer
// would be dropped.
QCoro::Task<TargetListCubit::Answer> TargetListCubit::readTargets(std::optional<QString> storeId)
{
    // Taken before the first wait, as the number may move on during it. The time is also taken
    // once, so every target is measured against the same instant.
    const quint64 mine = generation();
    const QDateTime now = m_clock->now();
    std::vector<TargetModel> targets = co_await m_sources.targetsOf(storeId);
    if (mine != generation())
        co_return Answer{};
    QHash<QString, TargetProgressModel> progress;
    if (!targets.empty())
        progress = co_await m_sources.progressOfEach(targets, now);
    // The store travels with the rows it was read for, so the selection and the list change in one
    // state.
    co_return Answer{.rows = std::move(targets),
                     .extras = TargetListExtras{.progressMap = std::move(progress), .selectedStoreId = storeId}};
}

QCoro::Task<bool> TargetListCubit::deleteTarget(QString id)
{
    try {
        co_await m_sources.deleteTarget(id);
        co_return true;
    } catch (const std::exception &error) {
        // Copied after the failed call, so the message lands on the list as it is now, not as it
        // was before the wait.
        TargetListState failed = state();
        failed.status = ListStatus::error;
        failed.error = u"Errore durante l'eliminazione del target: "_s + errorText(error);
        emitState(std::move(failed));
    }
    co_return false;
}

void TargetListCubit::close()
{
    // Disconnected before the timer is stopped, or a change in between could start it again.
    disconnectAll(m_subscriptions);
    m_coalesce->stop();
    ListCubit::close();
}

} // namespace korvan

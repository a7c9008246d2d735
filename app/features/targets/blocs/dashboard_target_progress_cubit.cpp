/*
 * Keeps the dashboard's monthly target and its progress up to date, loading them again on data
 * changes, on a timer and when the company, store or staff member changes. These triggers all go
 * through loadSilently, which numbers each load and starts it without waiting for earlier ones.
 * Several loads can therefore be under way at once, and applyIfLatest decides by number whether a
 * result still counts. Only startListening shows the loading status; later reloads leave the
 * current content in place until they finish.
 */
#include "features/targets/blocs/dashboard_target_progress_cubit.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "features/targets/data/targets_repository.h"
#include "features/targets/services/target_progress_service.h"

namespace korvan {

DashboardTargetSources DashboardTargetSources::over(std::shared_ptr<TargetsRepository> targets,
                                                    std::shared_ptr<OperationsRepository> operations,
                                                    std::shared_ptr<TargetProgressService> progress)
{
    // The functions hold their own shared pointers, so the repository and the service stay alive
    // as long as these sources do.
    return {
        .targetForMonth =
            [targets](QDateTime month, QString storeId) {
                return targets->getStoreTargetForMonth(std::move(month), std::move(storeId));
            },
        .progressOf =
            [progress](TargetModel target, QDateTime now) {
                return progress->calculateTargetProgress(std::move(target), std::move(now));
            },
        .changeStreams = targetProgressChangeStreams(targets, operations),
    };
}

DashboardTargetProgressCubit::DashboardTargetProgressCubit(DashboardTargetSources sources, std::shared_ptr<Clock> clock,
                                                           std::optional<QString> companyId,
                                                           std::optional<QString> staffId,
                                                           std::optional<QString> storeId, QObject *parent)
    : Cubit(DashboardTargetProgressState{.currentStaffId = staffId}, parent),
      m_sources(std::move(sources)),
      m_clock(std::move(clock)),
      m_companyId(std::move(companyId)),
      m_staffId(std::move(staffId)),
      m_storeId(std::move(storeId))
{
}

DashboardTargetProgressCubit::~DashboardTargetProgressCubit()
{
    // The timer and the subscriptions call back into this object, so they must end before its
    // members go.
    stopListening();
}

void DashboardTargetProgressCubit::startListening()
{
    // Starting from a copy of the state keeps an earlier target and progress available while the
    // status says loading.
    DashboardTargetProgressState loading = state();
    loading.status = DashboardTargetProgressStatus::loading;
    loading.errorMessage.reset();
    emitState(std::move(loading));
    // Ends any earlier subscriptions and timer first, so calling startListening twice does not
    // double the reloads.
    stopListening();
    loadSilently();
    m_subscriptions = subscribeAll(m_sources.changeStreams, this, [this] { loadSilently(); });
    // Single-shot timers: each tick starts the next wait.
    m_timer = m_clock->createTimer([this] {
        // The next wait starts before the load, so the rhythm does not depend on how long or how
        // well the load goes.
        m_timer->start(kRefreshInterval);
        loadSilently();
    });
    m_timer->start(kRefreshInterval);
}

// Stops new triggers only; a load already under way is not cancelled.
void DashboardTargetProgressCubit::stopListening()
{
    disconnectAll(m_subscriptions);
    m_timer.reset();
}

void DashboardTargetProgressCubit::updateContext(const std::optional<QString> &companyId,
                                                 const std::optional<QString> &staffId,
                                                 const std::optional<QString> &storeId)
{
    bool changed = false;
    // None means "keep what is held", not "clear it": with store A held, none leaves A and causes
    // no reload, while B replaces it and does. An empty string counts as a value, and for the
    // company or store it leads to noTarget in load.
    const auto takeOver = [&changed](std::optional<QString> &held, const std::optional<QString> &given) {
        if (given && given != held) {
            held = given;
            changed = true;
        }
    };
    takeOver(m_companyId, companyId);
    takeOver(m_storeId, storeId);
    takeOver(m_staffId, staffId);
    if (!changed)
        return;
    DashboardTargetProgressState next = state();
    // The new staff member is published at once, before the reload brings the matching figures.
    next.currentStaffId = m_staffId;
    next.errorMessage.reset();
    emitState(std::move(next));
    loadSilently();
}

void DashboardTargetProgressCubit::close()
{
    stopListening();
    Cubit::close();
}

void DashboardTargetProgressCubit::loadSilently()
{
    if (isClosed())
        return;
    // The number is taken when the load starts, so a higher one always means a later start.
    launch(load(++m_started));
}

QCoro::Task<> DashboardTargetProgressCubit::load(quint64 generation)
{
    DashboardTargetProgressState next = state();
    next.errorMessage.reset();
    // The company only has to be present; the target itself is looked up by store and month.
    if (!m_companyId || m_companyId->isEmpty() || !m_storeId || m_storeId->isEmpty()) {
        next.status = DashboardTargetProgressStatus::noTarget;
        applyIfLatest(generation, std::move(next));
        co_return;
    }
    // One reading of the clock serves both the month and the progress, so they agree even if the
    // month turns between the two calls. The staff id is copied for a similar reason:
    // updateContext may change the member while the load waits.
    const QDateTime now = m_clock->now();
    const std::optional<QString> staffId = m_staffId;
    try {
        const std::optional<TargetModel> target = co_await m_sources.targetForMonth(now, *m_storeId);
        // A newer load has already shown its result: this one's would be older, and so is its progress.
        if (generation < m_applied)
            co_return;
        if (!target) {
            next.status = DashboardTargetProgressStatus::noTarget;
            next.currentStaffId = staffId;
            applyIfLatest(generation, std::move(next));
            co_return;
        }
        TargetProgressModel progress = co_await m_sources.progressOf(*target, now);
        next = DashboardTargetProgressState{.status = DashboardTargetProgressStatus::success,
                                            .target = *target,
                                            .progress = std::move(progress),
                                            .currentStaffId = staffId};
    } catch (const std::exception &error) {
        // The last content stays for the card to keep showing.
        next = state();
        next.status = DashboardTargetProgressStatus::failure;
        next.errorMessage = errorText(error);
    }
    applyIfLatest(generation, std::move(next));
}

// If loads 1 and 2 overlap and 2 ends first, m_applied is 2 and the late result of 1 is dropped,
// failures included. If 1 ends first it is shown, and 2 replaces it afterwards.
void DashboardTargetProgressCubit::applyIfLatest(quint64 generation, DashboardTargetProgressState next)
{
    if (generation < m_applied)
        return;
    m_applied = generation;
    emitState(std::move(next));
}

} // namespace korvan

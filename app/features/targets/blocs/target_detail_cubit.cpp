/*
 * Keeps one target's progress up to date on its detail page. An operations event recomputes the
 * progress of the held target, while a targets event first reads the target again and then
 * recomputes. Several computations may overlap, so each takes a number when it starts and its
 * result is shown only if no later one has been shown before it.
 */
#include "features/targets/blocs/target_detail_cubit.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "features/targets/data/targets_repository.h"
#include "features/targets/services/target_progress_service.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

TargetDetailSources TargetDetailSources::over(std::shared_ptr<TargetsRepository> targets,
                                              std::shared_ptr<OperationsRepository> operations,
                                              std::shared_ptr<TargetProgressService> progress)
{
    return {
        .targetById = [targets](QString id) { return targets->getStoreTargetById(std::move(id)); },
        .progressOf =
            [progress](TargetModel target, QDateTime now) {
                return progress->calculateTargetProgress(std::move(target), std::move(now));
            },
        .changeStreams = targetProgressChangeStreams(targets, operations),
    };
}

TargetDetailCubit::TargetDetailCubit(TargetDetailSources sources, std::shared_ptr<Clock> clock, TargetModel target,
                                     QObject *parent)
    : Cubit(TargetDetailState{.target = std::move(target)}, parent),
      m_sources(std::move(sources)),
      m_clock(std::move(clock))
{
    // The first stream is the operations', the second the targets'.
    for (size_t i = 0; i < m_sources.changeStreams.size(); ++i) {
        // Told apart by position alone: with two streams, index 1 is the targets' one and index 0
        // only recomputes. Another stream appended at the end would take over the rereading.
        const bool targetsStream = i + 1 == m_sources.changeStreams.size();
        m_subscriptions.push_back(m_sources.changeStreams[i](this, [this, targetsStream] {
            if (targetsStream)
                launch(rereadThenRefresh());
            else
                launch(refresh());
        }));
    }
}

TargetDetailCubit::~TargetDetailCubit()
{
    disconnectAll(m_subscriptions);
}

QCoro::Task<> TargetDetailCubit::init()
{
    TargetDetailState loading = state();
    loading.status = TargetDetailStatus::loading;
    loading.errorMessage.reset();
    emitState(std::move(loading));
    co_await refresh();
}

QCoro::Task<> TargetDetailCubit::rereadThenRefresh()
{
    // A target that was never stored has no id to read by, so it is neither reread nor recomputed
    // here.
    const std::optional<QString> id = state().target.id;
    if (!id || isClosed())
        co_return;
    try {
        std::optional<TargetModel> stored = co_await m_sources.targetById(*id);
        // A deleted target keeps the page on what it last showed.
        if (stored && *stored != state().target) {
            TargetDetailState reread = state();
            reread.target = std::move(*stored);
            emitState(std::move(reread));
        }
    } catch (const std::exception &error) {
        TargetDetailState failed = state();
        failed.status = TargetDetailStatus::failure;
        failed.errorMessage = u"Errore durante il calcolo dell'avanzamento: "_s + errorText(error);
        emitState(std::move(failed));
        co_return;
    }
    co_await refresh();
}

QCoro::Task<> TargetDetailCubit::refresh()
{
    if (isClosed())
        co_return;
    // Numbers start at 1, above the initial applied value of 0, so the first result to arrive is
    // accepted.
    const quint64 generation = ++m_started;
    TargetDetailState next;
    try {
        TargetProgressModel progress = co_await m_sources.progressOf(state().target, m_clock->now());
        // Taken again after the wait, so that a target reread in the meantime is not overwritten
        // by an older copy.
        next = state();
        next.status = TargetDetailStatus::ready;
        next.progress = std::move(progress);
        next.errorMessage.reset();
    } catch (const std::exception &error) {
        next = state();
        next.status = TargetDetailStatus::failure;
        next.errorMessage = u"Errore durante il calcolo dell'avanzamento: "_s + errorText(error);
    }
    // A computation started later has already shown its figures.
    if (generation < m_applied)
        co_return;
    // If computation 2 ends first, this becomes 2, and computation 1 is then dropped because 1 is
    // below 2. That holds for a late failure as well as for late figures.
    m_applied = generation;
    emitState(std::move(next));
}

void TargetDetailCubit::close()
{
    disconnectAll(m_subscriptions);
    Cubit::close();
}

} // namespace korvan

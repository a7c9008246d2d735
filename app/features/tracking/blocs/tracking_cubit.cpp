/*
 * Feeds a timeline view by emitting a loading state, awaiting the entries and emitting them.
 * Adding a note checks the company, awaits the write and then runs the same load, so the new entry
 * arrives through a fresh read and not by a local insert.
 */
#include "features/tracking/blocs/tracking_cubit.h"

#include "core/data/app_exception.h"
#include "features/tracking/data/tracking_repository.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

TrackingSources TrackingSources::of(std::shared_ptr<TrackingRepository> repository)
{
    // Each function holds its own shared pointer, so the repository lives as long as the sources
    // do.
    return {
        .load = [repository](QString parentId) { return repository->getTrackingsByParent(std::move(parentId)); },
        .log = [repository](TrackingModel entry) { return repository->logEvent(std::move(entry)); },
    };
}

TrackingCubit::TrackingCubit(TrackingSources access, CompanyIdSource companyId, std::shared_ptr<Clock> clock,
                             QObject *parent)
    : Cubit(TrackingState(), parent),
      m_sources(std::move(access)),
      m_companyId(std::move(companyId)),
      m_clock(std::move(clock))
{
}

QCoro::Task<> TrackingCubit::loadTrackings(QString parentId)
{
    // The list is emptied too, so earlier entries disappear while the read is under way.
    emitState(TrackingState{.isLoading = true, .trackings = {}});
    const std::vector<TrackingModel> entries = co_await m_sources.load(parentId);
    emitState(TrackingState{.isLoading = false, .trackings = QList<TrackingModel>(entries.begin(), entries.end())});
}

QCoro::Task<> TrackingCubit::addTimelineEvent(bool isInternal, QString message, QString parentId)
{
    // An unset source counts the same as one without a company: both end in the exception below,
    // before anything is written.
    const std::optional<QString> companyId = m_companyId ? m_companyId() : std::nullopt;
    if (!companyId || companyId->isEmpty())
        throw AppException(u"Nessuna azienda nella sessione"_s);
    // message and parentId are passed as copies; parentId is needed again for the reload.
    TrackingModel entry =
        ticketEvent(m_clock->now(), *companyId, message, parentId, TrackingType::manualNote, isInternal);
    co_await m_sources.log(entry);
    co_await loadTrackings(parentId);
}

} // namespace korvan

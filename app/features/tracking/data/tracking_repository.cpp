/*
 * Stores timeline entries as rows of one table and reads them back by ticket. Quick events are
 * first made into a full entry and then take the same insert path as ready-made ones, while reads
 * go through the generic table repository with a select that embeds the staff member's name.
 */
#include "features/tracking/data/tracking_repository.h"

#include "core/data/text_filters.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// A function and not a constant: at this place a constant would copy kEntrySelect before its own
// initialiser, further down, had run.
TableOptions trackingsTable()
{
    TableOptions options;
    options.table = u"trackings"_s;
    options.select = TrackingRepository::kEntrySelect;
    return options;
}

} // namespace

const QString TrackingRepository::kEntrySelect = u"*, staff_members(name)"_s;

// client is copied into m_client, not moved, because m_trackings needs it as well.
TrackingRepository::TrackingRepository(std::shared_ptr<supabase::Client> client, std::shared_ptr<Clock> clock)
    : m_client(client), m_clock(std::move(clock)), m_trackings(client, trackingsTable())
{
}

QCoro::Task<> TrackingRepository::logQuickEvent(QString companyId, QString message, QString parentId,
                                                TrackingType eventType, bool isInternal,
                                                std::optional<QString> staffId) const
{
    TrackingModel entry = ticketEvent(m_clock->now(), companyId, message, parentId, eventType, isInternal, staffId);
    co_await logEvent(entry);
}

QCoro::Task<> TrackingRepository::logEvent(TrackingModel tracking) const
{
    const QJsonObject row = writeRecord(tracking);
    co_await m_client->from(u"trackings"_s).insert(row).execute();
}

QCoro::Task<std::vector<TrackingModel>> TrackingRepository::getTrackingsByParent(QString parentId) const
{
    // Capturing parentId by reference works because the parameter lives in the coroutine's frame,
    // which lasts until the awaited list is done. The parent_type filter keeps out entries of an
    // operation that has the same parent id.
    co_return co_await m_trackings.list(QString(), [&parentId](supabase::QueryBuilder query) {
        return query.eq(u"parent_id"_s, parentId)
            .eq(u"parent_type"_s, trackingParentTypeName(TrackingParentType::ticket))
            .order(u"created_at"_s, newestFirst());
    });
}

} // namespace korvan

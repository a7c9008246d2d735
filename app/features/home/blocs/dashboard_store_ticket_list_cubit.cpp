/*
 * Sets up the recent-tickets card with two kinds of trigger besides its timer: the repository's
 * own change signal and, given a store, a realtime stream. Either leads to the same read through
 * fetchTickets, so the rows shown come from there alone.
 */
#include "features/home/blocs/dashboard_store_ticket_list_cubit.h"

#include "features/home/blocs/dashboard_feed.h"
#include "features/tickets/data/ticket_repository.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

DashboardStoreTicketListCubit::Sources DashboardStoreTicketListCubit::over(std::shared_ptr<TicketRepository> repository,
                                                                           std::optional<QString> companyId,
                                                                           std::optional<QString> storeId)
{
    // Worked out once for the feed and the read, so both see the same store: an empty id becomes
    // nullopt, which opens no stream and has fetchTickets called without a store.
    const std::optional<QString> store = presentId(storeId) ? storeId : std::nullopt;
    Sources sources{
        .follow =
            [repository, store](QObject *owner, const Sources::OnChange &onChange, const Sources::OnError &onError) {
                followSignal(owner, repository.get(), &TicketRepository::onTicketsChanged, onChange);
                // Changes made on other workstations reach the card only through the store's feed.
                if (store)
                    followFeed(repository->getLatestStoreTicketsStream(*store, owner), onChange, onError);
            },
        .feedErrorLine = u"Realtime store tickets stream error: "_s,
        .refreshEvery = kDashboardRefreshInterval,
    };
    if (presentId(companyId))
        sources.load = [repository, company = *companyId, store] { return repository->fetchTickets(company, store); };
    return sources;
}

} // namespace korvan

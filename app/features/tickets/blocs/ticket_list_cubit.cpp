/*
 * Keeps the ticket list's state in step with the repositories: it fetches pages, applies filters,
 * tracks the selection and runs the bulk close and delete. Filter changes, a new sign-in and
 * reported ticket writes end in loadTickets(true), which reads the filters from the state, so
 * these must be emitted before it starts. Other work may change the state during an await, so
 * results are merged into the state as it stands afterwards. m_requests decides which load may
 * still land.
 */
#include "features/tickets/blocs/ticket_list_cubit.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "features/tickets/data/ticket_repository.h"
#include "features/tracking/data/tracking_repository.h"

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// Each function holds its own shared_ptr, so the repositories live as long as any copy of the
// sources.
TicketListSources TicketListSources::of(std::shared_ptr<TicketRepository> tickets,
                                        std::shared_ptr<TrackingRepository> trackings)
{
    return {
        .fetchPage =
            [tickets](int offset, std::optional<QString> search, std::optional<TicketStatus> status) {
                return tickets->fetchStoreTickets(offset, std::move(search), status);
            },
        .writeStatus = [tickets](QString id, TicketStatus status) { return tickets->updateTicketStatus(id, status); },
        .remove = [tickets](QString id) { return tickets->deleteTicket(std::move(id)); },
        .logStatusEvent =
            [trackings](QString companyId, QString message, QString ticketId) {
                return trackings->logQuickEvent(std::move(companyId), std::move(message), std::move(ticketId),
                                                TrackingType::statusChange);
            },
        .watchChanges =
            [tickets](QObject *context, std::function<void()> changed) {
                return QObject::connect(tickets.get(), &TicketRepository::onTicketsChanged, context,
                                        std::move(changed));
            },
    };
}

TicketListCubit::TicketListCubit(TicketListSources access, QObject *parent)
    : Cubit(TicketListState(), parent), m_sources(std::move(access))
{
    launch(loadTickets(true));
    // Sources without watchChanges are accepted; the list then reloads only through its own
    // methods.
    if (m_sources.watchChanges)
        m_changes = m_sources.watchChanges(this, [this] { launch(loadTickets(true)); });
}

TicketListCubit::~TicketListCubit()
{
    // Cut here, while the members still exist: the QObject base would drop the connection only
    // after they are gone.
    QObject::disconnect(m_changes);
}

QCoro::Task<> TicketListCubit::loadTickets(bool refresh)
{
    if (isClosed() || (!refresh && (state().isLoading || state().hasReachedMax)))
        co_return;
    // Each load takes a number before it waits. If load 4 is still waiting when load 5 starts, 4
    // finds 5 in m_requests on its return and drops its page, or its error, without touching the
    // state.
    const int request = ++m_requests;
    // The empty string counts as a given value and wipes the last error; leaving the field out
    // would keep it.
    TicketListState::Changes loading{.isLoading = true, .errorMessage = QString()};
    if (refresh)
        loading.tickets = std::vector<TicketModel>();
    emitState(state().copyWith(std::move(loading)));
    const int offset = refresh ? 0 : int(state().tickets.size());
    try {
        std::vector<TicketModel> page = co_await m_sources.fetchPage(offset, state().searchTerm, state().statusFilter);
        if (request != m_requests)
            co_return;
        // A full page of 20 leaves hasReachedMax false even when it was the last one; the next
        // load then gets an empty page, and 0 < 20 ends the paging.
        const bool short_ = int(page.size()) < kPageSize;
        std::vector<TicketModel> tickets = refresh ? std::vector<TicketModel>() : state().tickets;
        std::move(page.begin(), page.end(), std::back_inserter(tickets));
        emitState(state().copyWith({.tickets = std::move(tickets), .isLoading = false, .hasReachedMax = short_}));
    } catch (const std::exception &error) {
        if (request != m_requests)
            co_return;
        emitState(state().copyWith({.isLoading = false, .errorMessage = errorText(error)}));
    }
}

void TicketListCubit::updateFilters(FilterChange change)
{
    emitState(state().copyWith({.searchTerm = std::move(change.searchTerm),
                                .statusFilter = change.statusFilter,
                                .clearSearch = change.clearSearch,
                                .clearStatus = change.clearStatus}));
    launch(loadTickets(true));
}

void TicketListCubit::resetFilters()
{
    emitState(state().resetFilters());
    launch(loadTickets(true));
}

void TicketListCubit::toggleTicketSelection(const TicketModel &ticket)
{
    std::vector<TicketModel> selection = state().selectedTickets;
    const auto found = std::find(selection.begin(), selection.end(), ticket);
    if (found != selection.end())
        selection.erase(found);
    else
        selection.push_back(ticket);
    emitState(state().copyWith({.selectedTickets = std::move(selection)}));
}

void TicketListCubit::clearSelection()
{
    emitState(state().copyWith({.selectedTickets = std::vector<TicketModel>()}));
}

// Looks in the list first, then in the selection, which may hold tickets that a filter or reload
// took off the list. The pointer leads into the current state, so use it before the next await or
// emit.
const TicketModel *TicketListCubit::findTicket(const QString &id) const
{
    if (const TicketModel *listed = state().findListed(id))
        return listed;
    const std::vector<TicketModel> &selected = state().selectedTickets;
    const auto found =
        std::find_if(selected.begin(), selected.end(), [&id](const TicketModel &t) { return t.id == id; });
    return found == selected.end() ? nullptr : &*found;
}

QCoro::Task<> TicketListCubit::closeTicketsBulk(std::optional<QHash<QString, bool>> loanPhonesReturned, QStringList ids)
{
    // Only an explicit false holds a ticket back: with ids A and B and the single answer A =
    // false, just B is closed. An id without an answer goes ahead.
    if (loanPhonesReturned)
        for (auto answer = loanPhonesReturned->cbegin(); answer != loanPhonesReturned->cend(); ++answer)
            if (!answer.value())
                ids.removeOne(answer.key());
    if (ids.isEmpty()) {
        clearSelection();
        co_return;
    }
    // The company of each ticket is taken before the first write: the list may reload meanwhile.
    std::vector<std::pair<QString, QString>> toClose;
    for (const QString &id : ids) {
        const TicketModel *ticket = findTicket(id);
        if (!ticket) {
            logLine(u"Ticket da chiudere non trovato: "_s + id);
            continue;
        }
        toClose.emplace_back(id, ticket->companyId);
    }
    QStringList closed;
    try {
        for (const auto &[id, companyId] : toClose) {
            co_await m_sources.writeStatus(id, TicketStatus::closed);
            co_await m_sources.logStatusEvent(companyId, kClosedMessage, id);
            closed.append(id);
        }
    } catch (const std::exception &error) {
        logUncaught(error);
        co_return;
    }
    // Read again after the writes, because a reload may have replaced the list meanwhile; a copy
    // taken before them would put old rows back.
    std::vector<TicketModel> tickets = state().tickets;
    for (TicketModel &ticket : tickets)
        if (ticket.id && closed.contains(*ticket.id))
            ticket.ticketStatus = TicketStatus::closed;
    emitState(state().copyWith({.tickets = std::move(tickets), .selectedTickets = std::vector<TicketModel>()}));
}

// Takes the tickets by value because the coroutine goes on after the caller returns, and a
// reference into the state's selection would not survive a new state.
QCoro::Task<> TicketListCubit::deleteTickets(std::vector<TicketModel> tickets)
{
    QStringList deleted;
    try {
        for (const TicketModel &ticket : tickets) {
            const QString id = ticket.id.value_or(QString());
            co_await m_sources.remove(id);
            deleted.append(id);
        }
    } catch (const std::exception &error) {
        emitState(state().copyWith({.errorMessage = errorText(error)}));
        co_return;
    }
    std::vector<TicketModel> kept = state().tickets;
    std::erase_if(kept, [&deleted](const TicketModel &t) { return t.id && deleted.contains(*t.id); });
    emitState(state().copyWith({.tickets = std::move(kept), .selectedTickets = std::vector<TicketModel>()}));
}

void TicketListCubit::startOver()
{
    // The fresh state goes out first, so the reload runs without the old filters; its new request
    // number also discards a load still on its way from the previous session.
    emitState(TicketListState());
    launch(loadTickets(true));
}

void TicketListCubit::close()
{
    QObject::disconnect(m_changes);
    Cubit::close();
}

} // namespace korvan

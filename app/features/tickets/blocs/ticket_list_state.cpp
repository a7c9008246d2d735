/*
 * Derives new list states from old ones and answers questions about one. Changes go through
 * copyWith, which works on a copy and leaves the original untouched.
 */
#include "features/tickets/blocs/ticket_list_state.h"

#include <algorithm>

namespace korvan {

TicketListState TicketListState::copyWith(Changes changes) const
{
    TicketListState next = *this;
    if (changes.tickets)
        next.tickets = std::move(*changes.tickets);
    if (changes.isLoading)
        next.isLoading = *changes.isLoading;
    if (changes.hasReachedMax)
        next.hasReachedMax = *changes.hasReachedMax;
    if (changes.errorMessage)
        next.errorMessage = std::move(*changes.errorMessage);
    if (changes.selectedTickets)
        next.selectedTickets = std::move(*changes.selectedTickets);
    // An absent value means "keep", so emptying a filter needs its own flag. The flag is tested
    // first and wins: clearSearch together with the term "abc" leaves no search.
    if (changes.clearSearch)
        next.searchTerm.reset();
    else if (changes.searchTerm)
        next.searchTerm = std::move(changes.searchTerm);
    if (changes.clearStatus)
        next.statusFilter.reset();
    else if (changes.statusFilter)
        next.statusFilter = changes.statusFilter;
    return next;
}

TicketListState TicketListState::resetFilters() const
{
    return copyWith({.clearSearch = true, .clearStatus = true});
}

bool TicketListState::hasActiveFilters() const
{
    // A search of two spaces trims to nothing and does not count, while any status does.
    return (searchTerm && !searchTerm->trimmed().isEmpty()) || statusFilter.has_value();
}

bool TicketListState::isSelected(const TicketModel &ticket) const
{
    return std::find(selectedTickets.begin(), selectedTickets.end(), ticket) != selectedTickets.end();
}

const TicketModel *TicketListState::findListed(const QString &id) const
{
    // A ticket without an id never matches, not even an empty one. The pointer lasts only as long
    // as this state's list.
    const auto found = std::find_if(tickets.begin(), tickets.end(), [&id](const TicketModel &t) { return t.id == id; });
    return found == tickets.end() ? nullptr : &*found;
}

} // namespace korvan

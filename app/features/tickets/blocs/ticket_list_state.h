#pragma once

#include "features/tickets/models/ticket_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

// What the ticket list shows: the pages loaded so far, the filters and the selection the bulk actions work on.
struct TicketListState
{
    // In the order the pages arrived, newest first.
    std::vector<TicketModel> tickets;
    bool isLoading = false;
    // The last page was short: there is nothing more to load.
    bool hasReachedMax = false;
    // The last load's failure; empty when it did not fail.
    QString errorMessage;
    // In the order the tickets were picked, each once (compared by value).
    std::vector<TicketModel> selectedTickets;
    std::optional<QString> searchTerm;
    std::optional<TicketStatus> statusFilter;

    struct Changes
    {
        std::optional<std::vector<TicketModel>> tickets;
        std::optional<bool> isLoading;
        std::optional<bool> hasReachedMax;
        std::optional<QString> errorMessage;
        std::optional<std::vector<TicketModel>> selectedTickets;
        std::optional<QString> searchTerm;
        std::optional<TicketStatus> statusFilter;
        // A set flag empties its filter, whatever value comes with it.
        bool clearSearch = false;
        bool clearStatus = false;
    };

    [[nodiscard]] TicketListState copyWith(Changes changes) const;
    [[nodiscard]] TicketListState resetFilters() const;
    // A search of blanks only does not count.
    [[nodiscard]] bool hasActiveFilters() const;
    [[nodiscard]] bool isSelected(const TicketModel &ticket) const;
    [[nodiscard]] const TicketModel *findListed(const QString &id) const;

    // Every state is a new one to the screen, even with the same content: a reload that brings back the
    // same page still clears what the previous state showed.
    bool operator==(const TicketListState &other) const { return this == &other; }
};

} // namespace korvan

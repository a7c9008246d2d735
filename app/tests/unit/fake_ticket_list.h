/*
 * Drives the ticket list holder with pages cut from an in-memory list or answered by the test.
 * Fetches, status changes, removals and timeline events are each recorded for checking. The change
 * callback the holder registers is kept, so a test can play a backend notification by calling it.
 * The object must outlive the holder, whose sources point back to it.
 */
#pragma once

#include "features/tickets/blocs/ticket_list_cubit.h"

#include "pending_answer.h"
#include "run_task.h"

#include <stdexcept>
#include <tuple>

namespace korvan::testing {

// The request text ends with the id, so each ticket's text differs. A customer is embedded only
// when a name is given.
inline TicketModel listedTicket(const QString &id, const QString &customer = {}, bool loanPhone = false)
{
    TicketModel ticket = TicketModel::empty;
    ticket.id = id;
    ticket.companyId = QStringLiteral("c1");
    ticket.request = QStringLiteral("Schermo rotto ") + id;
    ticket.hasCourtesyDevice = loanPhone;
    if (!customer.isEmpty()) {
        CustomerModel person;
        person.name = customer;
        ticket.customer = person;
    }
    return ticket;
}

// Numbering starts at zero: a count of 3 gives "t0", "t1" and "t2". Two batches in one list need
// different prefixes to keep ids distinct.
inline std::vector<TicketModel> listedTickets(int count, const QString &prefix = QStringLiteral("t"))
{
    std::vector<TicketModel> tickets;
    for (int index = 0; index < count; ++index)
        tickets.push_back(listedTicket(prefix + QString::number(index)));
    return tickets;
}

// The list holder over fake tickets: pages answered from `stored` unless the test answers by hand, every
// call recorded, chosen ids refused.
struct FakeTicketList
{
    struct Fetch
    {
        int offset;
        std::optional<QString> search;
        std::optional<TicketStatus> status;
    };

    // Status writes and removals do not change this list, so a later fetch returns the old rows
    // unless the test edits it.
    std::vector<TicketModel> stored;
    bool byHand = false;
    PendingAnswers<std::vector<TicketModel>> pages;
    std::vector<Fetch> fetches;
    std::vector<std::pair<QString, TicketStatus>> statusWrites;
    QStringList removed;
    std::vector<std::tuple<QString, QString, QString>> events;
    // The same id is refused for status changes and for removals; a refused call is not recorded.
    QString refusedId;
    std::function<void()> changed;

    std::shared_ptr<TicketListCubit> holder()
    {
        TicketListSources access{
            .fetchPage =
                [this](int offset, std::optional<QString> search, std::optional<TicketStatus> status) {
                    // Recorded before the page is answered, so a test can check the request while
                    // it is still pending.
                    fetches.push_back({offset, search, status});
                    if (byHand)
                        return pages.next();
                    // Only the offset shapes the page. Search and status are recorded but not
                    // applied, so the test must store the rows it expects a filter to give.
                    return testing::atOnce([this, offset] {
                        std::vector<TicketModel> page;
                        // Stops at the end of the list or of the page, whichever comes first. If
                        // the page size were 2 with five tickets stored, offset 4 would give one
                        // ticket and offset 5 an empty page.
                        for (int index = offset;
                             index < int(stored.size()) && index < offset + TicketListCubit::kPageSize; ++index)
                            page.push_back(stored[std::size_t(index)]);
                        return page;
                    });
                },
            .writeStatus =
                [this](QString id, TicketStatus status) {
                    return testing::atOnce([&] {
                        if (id == refusedId)
                            throw std::runtime_error("aggiornamento rifiutato");
                        statusWrites.emplace_back(id, status);
                    });
                },
            .remove =
                [this](QString id) {
                    return testing::atOnce([&] {
                        if (id == refusedId)
                            throw std::runtime_error("eliminazione rifiutata");
                        removed.append(id);
                    });
                },
            .logStatusEvent =
                [this](QString companyId, QString message, QString ticketId) {
                    return testing::atOnce([&] { events.emplace_back(companyId, message, ticketId); });
                },
            .watchChanges =
                [this](QObject *, std::function<void()> onChange) {
                    // Holds one callback, so a second holder made from the same object replaces
                    // the first one's. The empty connection returned is tied to no signal, and
                    // changes arrive only when the test calls the callback.
                    changed = std::move(onChange);
                    return QMetaObject::Connection();
                },
        };
        return std::make_shared<TicketListCubit>(std::move(access));
    }
};

} // namespace korvan::testing

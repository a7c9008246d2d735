#pragma once

#include "core/blocs/cubit.h"
#include "features/tickets/blocs/ticket_list_state.h"

#include <QHash>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvan {

class TicketRepository;
class TrackingRepository;

// What the ticket list reads and writes through: the repositories in the program, fakes in tests.
struct TicketListSources
{
    // One page of the current store's tickets from the offset, newest first.
    std::function<QCoro::Task<std::vector<TicketModel>>(int offset, std::optional<QString> search,
                                                        std::optional<TicketStatus> status)>
        fetchPage;
    // Writes the status column alone.
    std::function<QCoro::Task<>(QString id, TicketStatus status)> writeStatus;
    std::function<QCoro::Task<>(QString id)> remove;
    // A status entry on the ticket's timeline, internal and without a staff member.
    std::function<QCoro::Task<>(QString companyId, QString message, QString ticketId)> logStatusEvent;
    // Calls changed after every write of tickets, until context goes.
    std::function<QMetaObject::Connection(QObject *context, std::function<void()> changed)> watchChanges;

    [[nodiscard]] static TicketListSources of(std::shared_ptr<TicketRepository> tickets,
                                              std::shared_ptr<TrackingRepository> trackings);
};

// The current store's tickets as the list shows them, shared by the whole program so that its filters,
// pages and selection survive leaving the list. Loads overlap freely (a filter change, a change of some
// ticket elsewhere): only the newest one lands.
class TicketListCubit final : public Cubit<TicketListState>
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static inline const QString kClosedMessage = QStringLiteral("Ticket chiuso - Riconsegnato");

    struct FilterChange
    {
        std::optional<QString> searchTerm;
        std::optional<TicketStatus> statusFilter;
        bool clearSearch = false;
        bool clearStatus = false;
    };

    // Loads the first page at once and reloads it after every write of tickets.
    explicit TicketListCubit(TicketListSources access, QObject *parent = nullptr);
    ~TicketListCubit() override;

    // The first page again with refresh; otherwise the next one, unless one is loading or none is left.
    QCoro::Task<> loadTickets(bool refresh = false);
    void updateFilters(FilterChange change);
    void resetFilters();
    void toggleTicketSelection(const TicketModel &ticket);
    void clearSelection();
    // Closes the tickets with those ids, in order, writing the status alone and a timeline entry for each.
    // A ticket whose loan phone is answered as not returned is left open. A selected ticket the list no
    // longer shows is closed all the same. A failure stops the run: those closed before it stay closed,
    // the selection stays, and it is only logged.
    QCoro::Task<> closeTicketsBulk(std::optional<QHash<QString, bool>> loanPhonesReturned, QStringList ids);
    // One after the other; a failure stops the run, keeps the list and the selection and sets the error.
    QCoro::Task<> deleteTickets(std::vector<TicketModel> tickets);
    // A new sign-in: nothing of the previous session's list, filters or selection is kept.
    void startOver();

    void close() override;

private:
    [[nodiscard]] const TicketModel *findTicket(const QString &id) const;

    TicketListSources m_sources;
    QMetaObject::Connection m_changes;
    int m_requests = 0;
};

} // namespace korvan

#pragma once

#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "features/tickets/models/ticket_model.h"

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace supabase {
class Client;
class TableStream;
} // namespace supabase

namespace korvan {

class DocumentSequenceRepository;

// The session's current store, asked at every call; none when the company has no active store.
using StoreIdSource = std::function<std::optional<QString>()>;

// The only access to tickets. Every write it makes itself is announced once on onTicketsChanged after the
// backend accepted it; a refused write announces nothing. Which tickets a caller reaches is the
// database's rule: the reads name no company of their own, except the dashboard's, which is asked for one.
class TicketRepository final : public QObject, public CoroutineOwner
{
    Q_OBJECT
public:
    TicketRepository(std::shared_ptr<supabase::Client> client, std::shared_ptr<DocumentSequenceRepository> sequences,
                     CompanyIdSource companyId, StoreIdSource storeId, QObject *parent = nullptr);

    static constexpr int kPageSize = 20;
    static constexpr int kDashboardCount = 10;
    // How many customers a search hands on to the ticket query at most.
    static constexpr int kSearchCustomerLimit = 100;
    // The list and one ticket are read with the customer, both devices, both staff members and the
    // transport document with its files.
    static const QString kListSelect;
    static const QString kDetailSelect;

    // One page of the current store's tickets, newest first; offset is how many the caller holds. A search
    // matches the ticket's texts and serials and, when customers match by name or phone, their tickets.
    [[nodiscard]] QCoro::Task<std::vector<TicketModel>>
    fetchStoreTickets(int offset, std::optional<QString> search = {}, std::optional<TicketStatus> status = {}) const;
    // The company's ten newest tickets; with a store, only that store's and those of no store.
    [[nodiscard]] QCoro::Task<std::vector<TicketModel>> fetchTickets(QString companyId,
                                                                     std::optional<QString> storeId = {}) const;
    // The store's ten newest tickets kept current live, a child of parent; its rows carry no embeds
    // (read them with ticketsFromRows).
    [[nodiscard]] supabase::TableStream *getLatestStoreTicketsStream(QString storeId, QObject *parent) const;
    [[nodiscard]] static std::vector<TicketModel> ticketsFromRows(const QJsonArray &rows);

    [[nodiscard]] QCoro::Task<TicketModel> getTicketById(QString id) const;
    // Stores a new ticket under the next reference number the backend issues, whatever number it held.
    [[nodiscard]] QCoro::Task<TicketModel> insertTicket(TicketModel ticket);
    // Writes every column of the record over the stored row and answers the row as stored.
    [[nodiscard]] QCoro::Task<TicketModel> updateTicket(TicketModel ticket);
    // Writes the status column alone, so a copy of the ticket held by a list cannot undo what another
    // screen stored meanwhile.
    [[nodiscard]] QCoro::Task<> updateTicketStatus(QString id, TicketStatus status);
    // The ticket's timeline and files stay.
    [[nodiscard]] QCoro::Task<> deleteTicket(QString id);

    void notifyTicketsChanged();

Q_SIGNALS:
    void onTicketsChanged();

private:
    [[nodiscard]] QCoro::Task<QStringList> customerIdsMatching(QString text) const;

    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<DocumentSequenceRepository> m_sequences;
    CompanyIdSource m_companyId;
    StoreIdSource m_storeId;
    TableRepository<TicketModel> m_listed;
    TableRepository<TicketModel> m_single;
    TableRepository<TicketModel> m_rows;
};

} // namespace korvan

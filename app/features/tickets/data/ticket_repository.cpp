/*
 * Reads and writes the tickets table through three table helpers: two select tickets with their
 * related records, for lists and for a single ticket, and one works on the plain columns for
 * writes and live watching. Store and company come from callbacks asked during the call. A
 * successful write emits the change signal before it returns. Errors raised by the backend calls
 * leave as an Italian sentence followed by the cause, except in the customer lookup, which logs
 * them.
 */
#include "features/tickets/data/ticket_repository.h"

#include "core/data/app_exception.h"
#include "core/data/repository_failure.h"
#include "core/data/text_filters.h"
#include "core/logging/log.h"
#include "features/company/data/document_sequence_repository.h"

#include <supabase/client.h>
#include <supabase/postgrest_encoding.h>
#include <supabase/stream.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDetailFailure = u"Errore nel recupero del dettaglio ticket: "_s;
const QString kInsertFailure = u"Errore nella creazione del ticket: "_s;
const QString kUpdateFailure = u"Errore nell'aggiornamento del ticket: "_s;
const QString kDeleteFailure = u"Errore nell'eliminazione del ticket: "_s;
const QString kInsertWithId = u"Impossibile creare un ticket esistente, id not null"_s;
const QString kUpdateWithoutId = u"Impossibile aggiornare un ticket senza ID"_s;

// The two keys to staff_members and the two to models are told apart by their constraint names.
const QString kCustomer = u"customer:customers!ticket_customer_id_fkey(*)"_s;
const QString kShippingDocument = u"shipping_documents(*, attachments(*))"_s;
// PostgREST returns an embed under the alias before the colon, so renaming an alias changes the
// JSON key the record arrives under.
const QString kCreatedBy = u"created_by:staff_members!ticket_staff_id_fkey(*)"_s;
const QString kAssignedTo = u"assigned_to:staff_members!ticket_assigned_to_id_fkey(*)"_s;
const QString kTargetModel = u"target_model:models!ticket_model_id_1_fkey(*)"_s;
const QString kSourceModel = u"source_model:models!ticket_model_id_2_fkey(*)"_s;

TableOptions ticketsTable(QString select)
{
    TableOptions options;
    options.table = u"tickets"_s;
    options.select = std::move(select);
    return options;
}

// Logs and raises the sentence followed by the cause. The cause never carries the ticket's unlock codes,
// whatever a backend message might quote of the refused row.
[[noreturn]] void raiseTicketFailure(const QString &sentence, const std::exception &error,
                                     const TicketModel *ticket = nullptr)
{
    // Without a record there are no code values to look for, so the error goes on as it is.
    if (!ticket)
        raiseFailureWithCause(sentence, error);
    const auto *own = dynamic_cast<const AppException *>(&error);
    QString cause = own ? own->message() : errorText(error);
    // With the code 1234, a cause quoting "(1234, x)" becomes "(****, x)". Empty codes must be
    // skipped, because QString::replace with an empty pattern inserts the stars between all the
    // characters.
    for (const std::optional<QString> &code : {ticket->targetPassword, ticket->sourcePassword})
        if (code && !code->isEmpty())
            cause.replace(*code, u"****"_s);
    raiseFailureWithCause(sentence, AppException(cause));
}

} // namespace

const QString TicketRepository::kListSelect =
    QStringList{u"*"_s, kCustomer, kShippingDocument, kCreatedBy, kAssignedTo, kTargetModel, kSourceModel}.join(
        u", "_s);
const QString TicketRepository::kDetailSelect =
    QStringList{u"*"_s, kCustomer, kTargetModel, kSourceModel, kCreatedBy, kAssignedTo, kShippingDocument}.join(
        u", "_s);

// The client is copied into each helper; moving it into m_client, which is initialised first,
// would leave the helpers with a null pointer.
TicketRepository::TicketRepository(std::shared_ptr<supabase::Client> client,
                                   std::shared_ptr<DocumentSequenceRepository> sequences, CompanyIdSource companyId,
                                   StoreIdSource storeId, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_sequences(std::move(sequences)),
      m_companyId(std::move(companyId)),
      m_storeId(std::move(storeId)),
      m_listed(client, ticketsTable(kListSelect)),
      m_single(client, ticketsTable(kDetailSelect)),
      m_rows(client, ticketsTable(u"*"_s))
{
}

QCoro::Task<std::vector<TicketModel>> TicketRepository::fetchStoreTickets(int offset, std::optional<QString> search,
                                                                          std::optional<TicketStatus> status) const
{
    // Read once, before the first suspension, so a change of store during the customer lookup
    // cannot alter which store this page is for.
    const std::optional<QString> storeId = m_storeId ? m_storeId() : std::nullopt;
    if (!storeId || storeId->isEmpty())
        co_return std::vector<TicketModel>();
    // The comma separates conditions in a PostgREST or-filter, so it cannot stay in the text:
    // "Rossi,Mario" is searched as "Rossi Mario".
    const QString text = search.value_or(QString()).trimmed().replace(u',', u' ');
    QString matches;
    if (!text.isEmpty()) {
        const QStringList columns{u"request"_s,        u"reference_id"_s, u"public_notes"_s,
                                  u"internal_notes"_s, u"target_sn"_s,    u"source_sn"_s};
        matches = containsAnyOf(columns, text);
        // Customer names are in another table, so the matching ids are fetched first and joined to
        // the same or-filter. A ticket then matches through its own texts or through its customer.
        const QStringList customerIds = co_await customerIdsMatching(text);
        if (!customerIds.isEmpty())
            matches += u","_s + supabase::postgrest::condition(u"customer_id"_s, u"in"_s, asVariants(customerIds));
    }
    const QString store = *storeId;
    // The store, the status and the or-group must all hold together. The captured references stay
    // valid because the coroutine's frame lives until the awaited list call is done.
    const auto shape = [&store, &status, &matches, offset](supabase::QueryBuilder query) {
        query = query.eq(u"store_id"_s, store);
        if (status)
            query = query.eq(u"ticket_status"_s, ticketStatusValue(*status));
        if (!matches.isEmpty())
            query = query.orFilter(matches);
        // The range includes both ends, hence the minus one: offset 20 asks for rows 20 to 39.
        return query.order(u"created_at"_s, newestFirst()).range(offset, offset + kPageSize - 1);
    };
    co_return co_await m_listed.list(QString(), shape);
}

// A lookup that fails only narrows the search to the tickets' own texts.
QCoro::Task<QStringList> TicketRepository::customerIdsMatching(QString text) const
{
    QStringList ids;
    try {
        supabase::QueryBuilder query = m_client->from(u"customers"_s).select(u"id"_s);
        // The company filter is left off when no id is known.
        if (const std::optional<QString> companyId = m_companyId ? m_companyId() : std::nullopt;
            companyId && !companyId->isEmpty())
            query = query.eq(u"company_id"_s, *companyId);
        const QStringList columns{u"name"_s, u"phone_number"_s};
        // The cap bounds the list of ids that the caller writes into the ticket query.
        query = query.orFilter(containsAnyOf(columns, text)).limit(kSearchCustomerLimit);
        const supabase::QueryResult result = co_await query.execute();
        for (const QJsonValue row : result.rows())
            ids.append(row.toObject().value(u"id"_s).toString());
    } catch (const std::exception &error) {
        logLine(u"Ricerca clienti dei ticket non riuscita: "_s + QString::fromUtf8(error.what()));
    }
    co_return ids;
}

QCoro::Task<std::vector<TicketModel>> TicketRepository::fetchTickets(QString companyId,
                                                                     std::optional<QString> storeId) const
{
    const auto shape = [&companyId, &storeId](supabase::QueryBuilder query) {
        query = query.eq(u"company_id"_s, companyId);
        // An equality test does not match null, so tickets without a store need their own branch.
        // The or-group still applies within the company filter above.
        if (storeId)
            query = query.orFilter(supabase::postgrest::condition(u"store_id"_s, u"eq"_s, *storeId) +
                                   u",store_id.is.null"_s);
        return query.order(u"created_at"_s, newestFirst()).range(0, kDashboardCount - 1);
    };
    co_return co_await m_listed.list(QString(), shape);
}

supabase::TableStream *TicketRepository::getLatestStoreTicketsStream(QString storeId, QObject *parent) const
{
    // The callback holds its own copy of the store id and does not depend on this call's argument.
    // Sorting in descending order before the limit is what keeps the newest rows.
    return m_rows.watch(parent, [storeId](supabase::StreamBuilder stream) {
        return stream.eq(u"store_id"_s, storeId).order(u"created_at"_s, false).limit(kDashboardCount);
    });
}

std::vector<TicketModel> TicketRepository::ticketsFromRows(const QJsonArray &rows)
{
    std::vector<TicketModel> tickets;
    tickets.reserve(static_cast<std::size_t>(rows.size()));
    for (const QJsonValue row : rows)
        tickets.push_back(readRecord<TicketModel>(row.toObject()));
    return tickets;
}

QCoro::Task<TicketModel> TicketRepository::getTicketById(QString id) const
{
    try {
        const std::optional<TicketModel> ticket = co_await m_single.maybeOne(
            QString(), [&id](supabase::QueryBuilder query) { return query.eq(u"id"_s, id); });
        // A missing row arrives as an empty optional. The exception thrown for it is caught just
        // below, so it too reaches the caller behind the detail sentence.
        if (!ticket)
            throw AppException(u"Ticket non trovato"_s);
        co_return *ticket;
    } catch (const std::exception &error) {
        raiseTicketFailure(kDetailFailure, error);
    }
}

QCoro::Task<TicketModel> TicketRepository::insertTicket(TicketModel ticket)
{
    // Refused before a document number is requested, and outside the try, so the caller gets this
    // sentence without the insert prefix.
    if (ticket.id)
        throw AppException(kInsertWithId);
    try {
        // The number is part of the row, so it has to be there before the insert. If it cannot be
        // obtained, nothing is written and the error carries the same insert sentence.
        ticket.referenceId = co_await m_sequences->getNextDocumentNumber(u"ticket"_s);
        const TicketModel stored = co_await m_rows.insert(ticket, QString());
        // Emitted after the await has returned, so a listener that reloads at once finds the row
        // already stored.
        notifyTicketsChanged();
        co_return stored;
    } catch (const std::exception &error) {
        raiseTicketFailure(kInsertFailure, error, &ticket);
    }
}

QCoro::Task<TicketModel> TicketRepository::updateTicket(TicketModel ticket)
{
    // An empty id counts as a missing one, and the check stays outside the try as in insertTicket.
    if (!ticket.id || ticket.id->isEmpty())
        throw AppException(kUpdateWithoutId);
    try {
        const TicketModel stored = co_await m_rows.replace(ticket, QString());
        notifyTicketsChanged();
        co_return stored;
    } catch (const std::exception &error) {
        // The record goes along because it holds the codes to mask in the message.
        raiseTicketFailure(kUpdateFailure, error, &ticket);
    }
}

QCoro::Task<> TicketRepository::updateTicketStatus(QString id, TicketStatus status)
{
    if (id.isEmpty())
        throw AppException(kUpdateWithoutId);
    try {
        QJsonObject values;
        values.insert(u"ticket_status"_s, ticketStatusValue(status));
        co_await m_rows.update(id, values, QString());
        notifyTicketsChanged();
    } catch (const std::exception &error) {
        // No record is at hand here, and the request carries no unlock codes, just the status.
        raiseTicketFailure(kUpdateFailure, error);
    }
}

QCoro::Task<> TicketRepository::deleteTicket(QString id)
{
    try {
        co_await m_rows.remove(id, QString());
        notifyTicketsChanged();
    } catch (const std::exception &error) {
        raiseTicketFailure(kDeleteFailure, error);
    }
}

// Being public, it also lets other code announce a ticket change on the same signal.
void TicketRepository::notifyTicketsChanged()
{
    Q_EMIT onTicketsChanged();
}

} // namespace korvan

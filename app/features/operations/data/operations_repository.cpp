/*
 * Reads and writes operations, with their lines and related records, through the Supabase query
 * builder. Reads check the store id where one shapes the filter, build one query and turn the JSON
 * rows into models; two of them then work in memory, one sorting by expiry and one counting per
 * staff member. Creating, updating and deleting each announce a change, once the requests have
 * succeeded, through a queued signal. Most public methods wrap their work in a try block that puts
 * an Italian explanation in front of the cause, while the lookup by id answers with nothing
 * instead.
 */
#include "features/operations/data/operations_repository.h"

#include "core/data/app_exception.h"
#include "core/data/every_page.h"
#include "core/data/repository_failure.h"
#include "core/data/text_filters.h"
#include "core/logging/log.h"

#include <supabase/client.h>
#include <supabase/postgrest_encoding.h>
#include <supabase/query_builder.h>

#include <QJsonArray>
#include <QMetaObject>
#include <QUuid>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kOperations = u"operations"_s;
const QString kDetails = u"operation_details"_s;
// Asks for the related records inside each operation row, so that a list needs no further request
// per row.
const QString kRelations = u"customers(*), stores(*), staff_members(*), attachments(*)"_s;
// The business rule asks for "flagged, or any line of the business category": the second, trimmed copy
// of the lines is what the alternative can test without dropping the operation's other lines.
const QString kBusinessLines = u"business_lines"_s;
const QString kBusiness = u"business"_s;
// Applied by the backend on creation date, before the list is sorted by expiry in memory.
constexpr int kExpiringLimit = 20;
// Bounds the customer ids that a text search puts into the condition of the page query.
constexpr int kSearchCustomerLimit = 100;

bool isNotBlank(const std::optional<QString> &text)
{
    // A text of spaces alone counts as no filter, just like an absent one.
    return text && !text->trimmed().isEmpty();
}

// An id that shapes a filter must look like one; anything else is refused rather than sent.
std::optional<QString> checkedStoreId(const std::optional<QString> &storeId)
{
    // An empty id means no store was chosen, so the caller leaves the store filter out instead of
    // failing.
    if (!storeId || storeId->isEmpty())
        return std::nullopt;
    if (!isUuidText(*storeId))
        throw AppException(u"Negozio non valido"_s);
    return storeId;
}

// The store's operations and those of no store.
QString storeOrNone(const QString &storeId)
{
    // The comma separates alternatives, so this text is meant for orFilter and not for a plain
    // equality.
    return quotedEquality(u"store_id"_s, storeId) + u",store_id.is.null"_s;
}

// An end at midnight means the whole of that day.
QDateTime inclusiveEnd(const QDateTime &end)
{
    QDateTime bound = end;
    // Only hour and minute are tested: an end of 31 March 00:00 becomes 31 March 23:59:59.999,
    // while 31 March 14:30 stays as it is. Without this, a range picked by days would lose nearly
    // all of its last day.
    if (end.time().hour() == 0 && end.time().minute() == 0)
        bound.setTime(QTime(23, 59, 59, 999));
    return bound;
}

// linesNarrowed marks every row of the answer alike. Callers pass true when the query joined the
// lines with !inner, since the details may then be only the lines that matched and not all those
// the operation has.
QList<OperationModel> operationsOf(const QJsonArray &rows, bool linesNarrowed)
{
    QList<OperationModel> operations;
    for (const QJsonValue row : rows) {
        operations.append(readRecord<OperationModel>(row.toObject()));
        operations.last().linesNarrowed = linesNarrowed;
    }
    return operations;
}

TableOptions table(QString name, QString select)
{
    TableOptions options;
    options.table = std::move(name);
    options.select = std::move(select);
    return options;
}

// No row and no readable time both give an empty result, which leaves the choice of a fallback to
// the caller.
std::optional<QDateTime> localTimeOf(const std::optional<QJsonObject> &row, const QString &key)
{
    if (!row)
        return std::nullopt;
    const auto value = row::strictDateTime(*row, key);
    return value ? std::optional(value->toLocalTime()) : std::nullopt;
}

// A line as it is written under its operation: its own id or a fresh one, and the operation's keys
// where it has none.
OperationDetailModel lineUnder(OperationDetailModel line, const OperationModel &operation)
{
    // Fixing the id here, before the request, lets writeLines name a brand-new line in its removal
    // filter without reading the id back from the database.
    if (!line.id || line.id->isEmpty())
        line.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (line.operationId.isEmpty())
        line.operationId = operation.id.value_or(QString());
    if (line.companyId.isEmpty())
        line.companyId = operation.companyId;
    return line;
}

// An AppException already carries a message fit to show, so it is taken as it stands; other
// exceptions go through errorText.
QString errorOf(const std::exception &error)
{
    const auto *own = dynamic_cast<const AppException *>(&error);
    return own ? own->message() : errorText(error);
}

} // namespace

const QString OperationsRepository::kLineSelect = u"*, providers(*), models(*)"_s;
const QString OperationsRepository::kCreatedSelect = u"*, staff_members(*)"_s;

// With innerLines the lines are embedded as operation_details!inner(...), and a condition on a
// line then also drops the operations that have no matching line. Without it, such a condition
// would only trim the embedded lines and leave every operation in the answer.
QString OperationsRepository::operationSelect(bool innerLines)
{
    return u"*, "_s + kRelations + u", "_s + kDetails + (innerLines ? u"!inner"_s : QString()) + u"("_s + kLineSelect +
           u")"_s;
}

// The three table repositories share one client and differ in table or selection: full operations,
// operations with just their staff member for a fresh draft, and bare lines. The client parameter
// is empty once moved, so the later initialisers read m_client, which has to be declared before
// them in the class.
OperationsRepository::OperationsRepository(std::shared_ptr<supabase::Client> client, std::shared_ptr<Clock> clock,
                                           QObject *parent)
    : QObject(parent),
      m_client(std::move(client)),
      m_clock(std::move(clock)),
      m_operations(m_client, table(kOperations, operationSelect(false))),
      m_drafts(m_client, table(kOperations, kCreatedSelect)),
      m_lines(m_client, table(kDetails, u"*"_s))
{
}

QCoro::Task<PaginatedOperations> OperationsRepository::fetchPaginatedOperations(QString companyId, int pageSize,
                                                                                int page,
                                                                                std::optional<QString> storeId,
                                                                                OperationPageFilters filters) const
{
    try {
        // Awaited inside the try rather than handed on as a task, because a coroutine's exception
        // surfaces at the co_await; only so does the catch below see it and add the page number.
        co_return co_await readPage(companyId, pageSize, page, storeId, filters);
    } catch (const std::exception &error) {
        const QString text = u"Errore nel recupero della pagina %1: "_s.arg(page) + errorOf(error);
        logLine(text);
        throw AppException(text);
    }
}

// Builds the page query in steps: first the kind of join the filters need, then the customer
// lookup for a search text, then the conditions, and last the order, range and exact count. The
// arguments are taken by value because they are still read after the lookup has suspended the
// coroutine.
QCoro::Task<PaginatedOperations> OperationsRepository::readPage(QString companyId, int pageSize, int page,
                                                                std::optional<QString> storeId,
                                                                OperationPageFilters filters) const
{
    const std::optional<QString> store = checkedStoreId(storeId);
    // Any category key switches on the stricter rules below: failed operations are left out and
    // the store must match exactly. The business key has its own branch, where detail type and
    // subtype are ignored; any other key asks for operations with at least one line.
    const bool byCategory = filters.categoryKey.has_value();
    const bool business = filters.categoryKey == kBusiness;
    const bool typed = !business && (filters.detailType || isNotBlank(filters.subType));
    const bool innerLines = typed || (byCategory && !business);

    QString selection = operationSelect(innerLines);
    // The second embedding of the same table needs its own name, and carries only ids since it
    // serves the condition and not the display.
    if (business)
        selection += u", "_s + kBusinessLines + u":"_s + kDetails + u"(id)"_s;

    QString search;
    QStringList customerIds;
    if (isNotBlank(filters.searchTerm)) {
        // A comma separates conditions in an or-filter, so one typed by the user would split the
        // expression: "a,b" is searched as "a b".
        search = filters.searchTerm->trimmed().replace(u',', u' ');
        customerIds = co_await customerIdsMatching(companyId, search);
    }

    supabase::QueryBuilder query = m_client->from(kOperations).select(selection).eq(u"company_id"_s, companyId);
    if (filters.onlyShowInDashboard)
        query = query.eq(u"show_in_dashboard"_s, true);
    if (byCategory)
        query = query.neq(u"status"_s, operationStatusValue(OperationStatus::failure));
    // Both bounds are inclusive, and the end is stretched to the end of its day when it falls at
    // midnight.
    if (filters.dateRange)
        query = query.gte(u"created_at"_s, instantText(filters.dateRange->start))
                    .lte(u"created_at"_s, instantText(inclusiveEnd(filters.dateRange->end)));
    // A category view counts just the chosen store's operations; the ordinary list also shows
    // those that belong to no store.
    if (store)
        query = byCategory ? query.eq(u"store_id"_s, *store) : query.orFilter(storeOrNone(*store));
    if (filters.staffId && !filters.staffId->isEmpty())
        query = query.eq(u"staff_id"_s, *filters.staffId);
    if (business) {
        // The type condition trims only the aliased copy. An operation with one business line and
        // one of another type keeps a one-entry business_lines and so passes, while its
        // operation_details still hold both lines. An unflagged operation without business lines
        // has an empty copy and is left out.
        query = query.eq(kBusinessLines + u".type"_s, operationTypeValue(OperationType::business))
                    .orFilter(u"is_business.eq.true,"_s + kBusinessLines + u".not.is.null"_s);
    } else {
        // These conditions sit on the embedded lines and select operations only because innerLines
        // is true whenever one of them is set. A change to either test has to be made in both
        // places.
        if (filters.detailType)
            query = query.eq(kDetails + u".type"_s, operationTypeValue(*filters.detailType));
        if (isNotBlank(filters.subType))
            query = query.ilike(kDetails + u".sub_type"_s, u"*"_s + filters.subType->trimmed() + u"*"_s);
    }
    if (!search.isEmpty()) {
        // The text may match any of the three columns, or the operation may belong to a customer
        // found by name or phone. With no customer found, the id condition is left out altogether.
        QString anyText = containsAnyOf({u"reference"_s, u"note"_s, u"description"_s}, search);
        if (!customerIds.isEmpty())
            anyText += u","_s + supabase::postgrest::condition(u"customer_id"_s, u"in"_s, customerIds);
        query = query.orFilter(anyText);
    }
    // Pages count from 1 and the range includes both ends: with 25 rows a page, page 1 asks for
    // rows 0 to 24 and page 3 for rows 50 to 74.
    const int first = pageSize * (page - 1);
    // The client orders descending unless asked otherwise: newest first.
    const supabase::QueryResult result = co_await query.order(u"created_at"_s)
                                             .range(first, first + pageSize - 1)
                                             .count(supabase::CountMethod::exact)
                                             .execute();
    PaginatedOperations found;
    found.operations = operationsOf(result.rows(), innerLines);
    // The total covers every row that matches the filters, not just this page.
    found.totalCount = result.count.value_or(0);
    co_return found;
}

// A customer lookup that fails only narrows the search to the operations' own texts.
QCoro::Task<QStringList> OperationsRepository::customerIdsMatching(QString companyId, QString text) const
{
    QStringList ids;
    // The lookup stays within the company and matches either the name or the phone number, so the
    // same search box serves for both.
    const QString nameOrPhone = containsAnyOf({u"name"_s, u"phone_number"_s}, text);
    try {
        const supabase::QueryResult result = co_await m_client->from(u"customers"_s)
                                                 .select(u"id"_s)
                                                 .eq(u"company_id"_s, companyId)
                                                 .orFilter(nameOrPhone)
                                                 .limit(kSearchCustomerLimit)
                                                 .execute();
        for (const QJsonValue row : result.rows())
            ids.append(row.toObject().value(u"id"_s).toString());
    } catch (const std::exception &) {
        // Not reported: the search still runs on the operations' own texts.
    }
    co_return ids;
}

// The row itself is never logged: notes hold bank and SIM numbers.
QCoro::Task<std::optional<OperationModel>> OperationsRepository::getOperationById(QString id) const
{
    try {
        OperationModel operation = co_await m_operations.oneById(id, QString());
        logLine(u"response: operazione "_s + id);
        co_return operation;
    } catch (const std::exception &error) {
        // A failure is logged and becomes an empty result, so a caller cannot tell a missing
        // operation from a failed request, unlike with the other reads, which throw.
        logLine(u"response error: "_s + errorOf(error));
        co_return std::nullopt;
    }
}

QCoro::Task<OperationModel> OperationsRepository::createNewOperation(QString staffId, StoreModel store)
{
    // A draft starts with just its store, staff member and company; the returned model is what the
    // insert answered with, not this local draft.
    OperationModel draft;
    draft.storeId = store.id.value_or(QString());
    draft.staffId = staffId;
    draft.companyId = store.companyId;
    try {
        OperationModel created = co_await m_drafts.insert(draft, QString());
        // Reached only when the insert has succeeded, so a failed creation triggers no reload.
        announceChange();
        co_return created;
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore nella creazione dell'operazione: "_s, error, u"ERRORE CREAZIONE OPERAZIONE: "_s);
    }
}

// Writes the operation's own row, then its lines, and returns the model completed with the stored
// times and line ids. The details passed in must be the operation's full list, since stored lines
// missing from it are removed; a model whose linesNarrowed is set may hold only some of them.
QCoro::Task<OperationModel> OperationsRepository::updateOperation(OperationModel operation)
{
    try {
        // Checked before any request: the id selects the row to update, and writeLines
        // dereferences it without a test of its own.
        if (!operation.id || operation.id->isEmpty())
            throw AppException(u"Operazione senza id"_s);
        const supabase::QueryResult result = co_await m_client->from(kOperations)
                                                 .update(writeRecord(operation))
                                                 .eq(u"id"_s, *operation.id)
                                                 .select(u"*"_s)
                                                 .maybeSingle()
                                                 .execute();
        const std::optional<QJsonObject> row = result.row();
        const std::optional<QDateTime> storedUpdate = localTimeOf(row, u"updated_at"_s);
        const std::optional<QDateTime> storedCreation = localTimeOf(row, u"created_at"_s);
        QList<OperationDetailModel> written = co_await writeLines(operation);
        // The stored time wins over the local clock, which stands in only when the answer carries
        // no update time. A creation time already in the model is kept.
        operation.updatedAt = storedUpdate.value_or(m_clock->now());
        if (!operation.createdAt)
            operation.createdAt = storedCreation;
        // Hands the ids made for new lines back to the caller. If the old details were returned,
        // the next save would give those lines fresh ids again, insert them a second time and
        // remove the rows written now.
        operation.details = std::move(written);
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore nel salvataggio dell'operazione: "_s, error,
                              u"ERRORE SALVATAGGIO OPERAZIONE: "_s);
    }
    // Relies on raiseFailureWithCause not returning, so that a change is announced only after both
    // the row and its lines were written.
    announceChange();
    co_return operation;
}

// One request per line, each awaited, then one removal of every line the list no longer holds.
QCoro::Task<QList<OperationDetailModel>> OperationsRepository::writeLines(const OperationModel &operation) const
{
    // The reference stays valid across the awaits below because updateOperation holds the
    // operation in its own frame and awaits this task.
    const QString operationId = *operation.id;
    QList<OperationDetailModel> written;
    QVariantList ids;
    for (const OperationDetailModel &line : operation.details) {
        OperationDetailModel stored = lineUnder(line, operation);
        supabase::UpsertOptions onId;
        // A conflict on the id turns the insert into an update, so known and new lines take the
        // same path.
        onId.onConflict = u"id"_s;
        co_await m_lines.upsert(stored, QString(), onId);
        // Collected for the removal below. If A, B and C are stored and the list holds A and a new
        // D, then A is updated, D is inserted, the ids are A and D, and the removal takes B and C.
        ids.append(*stored.id);
        written.append(std::move(stored));
    }
    // A named query: GCC destroys a temporary built inside a co_await expression twice.
    const TableRepository<OperationDetailModel>::Query unlisted = [operationId, ids](supabase::QueryBuilder removal) {
        removal = removal.eq(u"operation_id"_s, operationId);
        // An empty list means the operation has no lines left, so the condition on the operation
        // alone removes them all.
        return ids.isEmpty() ? removal : removal.notFilter(u"id"_s, u"in"_s, ids);
    };
    co_await m_lines.removeWhere(unlisted, QString());
    co_return written;
}

QCoro::Task<> OperationsRepository::deleteOperation(QString id)
{
    try {
        co_await m_operations.remove(id, QString());
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore nella cancellazione dell'operazione: "_s, error,
                              u"ERRORE CANCELLAZIONE OPERAZIONE: "_s);
    }
    // Announced after the removal has gone through; a failed one leaves by the exception above.
    announceChange();
}

QCoro::Task<QList<OperationModel>> OperationsRepository::fetchExpiringOperations(QString companyId,
                                                                                 std::optional<QString> storeId) const
{
    try {
        co_return co_await readExpiring(companyId, storeId);
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore nel recupero contratti/operazioni in scadenza: "_s, error);
    }
}

// Returns operations having at least one line with an expiry, soonest first. The inner join leaves
// the undated lines out of the details, which is why the rows are marked as narrowed.
QCoro::Task<QList<OperationModel>> OperationsRepository::readExpiring(QString companyId,
                                                                      std::optional<QString> storeId) const
{
    const std::optional<QString> store = checkedStoreId(storeId);
    supabase::QueryBuilder query = m_client->from(kOperations)
                                       .select(operationSelect(true))
                                       .eq(u"company_id"_s, companyId)
                                       .notFilter(kDetails + u".expiration_date"_s, u"is"_s, QVariant());
    if (store)
        query = query.orFilter(storeOrNone(*store));
    // The backend picks the 20 most recently created operations; the sort below only rearranges
    // those.
    const supabase::QueryResult result = co_await query.order(u"created_at"_s).limit(kExpiringLimit).execute();
    QList<OperationModel> operations = operationsOf(result.rows(), true);
    // Operations with no expiry go last; of two expiries, the earlier first.
    std::stable_sort(operations.begin(), operations.end(), [](const OperationModel &a, const OperationModel &b) {
        const auto first = getEarliestExpiration(a);
        const auto second = getEarliestExpiration(b);
        return first && (!second || *first < *second);
    });
    co_return operations;
}

std::optional<QDateTime> OperationsRepository::getEarliestExpiration(const OperationModel &operation)
{
    // Stays empty when there are no lines or none has a date. Lines expiring 10 May, never and 3
    // April give 3 April.
    std::optional<QDateTime> earliest;
    for (const OperationDetailModel &line : operation.details)
        if (line.expirationDate && (!earliest || *line.expirationDate < *earliest))
            earliest = line.expirationDate;
    return earliest;
}

QCoro::Task<QHash<QString, int>> OperationsRepository::getMonthlyRicontattiCountsByStaff(QString companyId, QDate month,
                                                                                         QString storeId) const
{
    try {
        co_return co_await readMonthlyCallBacks(companyId, month, storeId);
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore nel recupero conteggi ricontatti del mese: "_s, error);
    }
}

// Counts the call-back lines of one store's operations created in a month, grouped by staff
// member; failed operations are left out. The database narrows the rows and the loop decides line
// by line.
QCoro::Task<QHash<QString, int>> OperationsRepository::readMonthlyCallBacks(QString companyId, QDate month,
                                                                            QString storeId) const
{
    // The store is required here: an empty id is not turned into "no store filter" as
    // checkedStoreId does.
    if (!isUuidText(storeId))
        throw AppException(u"Negozio non valido"_s);
    // Local midnight of the 1st to the last millisecond of the month's last day, sent with the local
    // offset, so a database in another zone counts the same days.
    const QDate firstDay(month.year(), month.month(), 1);
    const QDateTime start(firstDay, QTime(0, 0));
    // Stepping to the next month and back one day finds the last day whatever the month's length:
    // for 17 February 2024 the first day is 1 February, a month later is 1 March, and the day
    // before is 29 February.
    const QDateTime end(firstDay.addMonths(1).addDays(-1), QTime(23, 59, 59, 999));
    // Only operations with a staff member and a line that may be a call-back travel; each line's category
    // is still read by the one rule below, the text match only narrowing what comes back.
    const supabase::QueryBuilder inMonth = m_client->from(kOperations)
                                               .select(u"staff_id, operation_details!inner(type)"_s)
                                               .eq(u"company_id"_s, companyId)
                                               .eq(u"store_id"_s, storeId)
                                               .notFilter(u"staff_id"_s, u"is"_s, QVariant())
                                               .ilike(kDetails + u".type"_s, u"*ricontatto*"_s)
                                               .neq(u"status"_s, operationStatusValue(OperationStatus::failure))
                                               .gte(u"created_at"_s, instantText(start))
                                               .lte(u"created_at"_s, instantText(end));
    // A busy store's month holds more operations than a hosted backend gives in one answer.
    const QJsonArray rows = co_await readRows(inMonth);
    QHash<QString, int> counts;
    for (const QJsonValue value : rows) {
        const QJsonObject row = value.toObject();
        const QString staffId = row.value(u"staff_id"_s).toString();
        if (staffId.isEmpty())
            continue;
        // Lines are counted, not operations: one operation with two call-back lines adds 2 to its
        // staff member.
        int callBacks = 0;
        for (const QJsonValue line : row.value(kDetails).toArray())
            if (operationTypeFromValue(row::optionalText(line.toObject(), u"type"_s)) == OperationType::ricontatto)
                ++callBacks;
        // A staff member without call-backs gets no entry at all, so a reader of the result has to
        // take a missing key as zero.
        if (callBacks > 0)
            counts[staffId] += callBacks;
    }
    co_return counts;
}

// Listeners hear of the change after the writing call has returned to its caller's loop.
void OperationsRepository::announceChange()
{
    // The call is tied to this object: if the repository is destroyed before the event loop
    // reaches it, Qt drops the call.
    QMetaObject::invokeMethod(this, &OperationsRepository::onOperationsChanged, Qt::QueuedConnection);
}

} // namespace korvan

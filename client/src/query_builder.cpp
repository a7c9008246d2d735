/*
 * Describes a request to a PostgREST table or procedure as a value, sends it and reads the answer.
 * A chained call copies the builder and changes the copy's state, so a half-built query can be
 * kept and reused. Nothing goes out until the query is executed: the state then becomes one HTTP
 * request, and the same builder interprets the response, since the requested count and the
 * single-row mode decide how it is read. Reading a whole set repeats that cycle page by page, with
 * a PageCursor writing each next query and a record of the places already read to stop a read that
 * goes round.
 */
#include "supabase/query_builder.h"

#include "json_util.h"
#include "page_cursor.h"
#include "shared_reads.h"
#include "supabase/client.h"
#include "supabase/exceptions.h"
#include "supabase/postgrest_encoding.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace supabase {

namespace {

const QByteArray objectMediaType = QByteArrayLiteral("application/vnd.pgrst.object+json");

QString countText(CountMethod method)
{
    switch (method) {
    case CountMethod::exact:
        return QStringLiteral("count=exact");
    case CountMethod::planned:
        return QStringLiteral("count=planned");
    case CountMethod::estimated:
        return QStringLiteral("count=estimated");
    case CountMethod::none:
        break;
    }
    return {};
}

bool isRead(const QByteArray &method)
{
    return method == "GET" || method == "HEAD";
}

// Options for an embedded table carry its name in front: table "items" and key "limit" give
// items.limit, an empty table name plain limit.
QString scopedKey(const QString &referencedTable, const QString &key)
{
    return referencedTable.isEmpty() ? key : referencedTable + QLatin1Char('.') + key;
}

// The error parseResponse raises itself when a maybeSingle read comes back as a list of several
// rows, with the code and status PostgREST uses for the same case.
PostgrestException tooManyRows(qsizetype rows)
{
    return PostgrestException(
        QStringLiteral("JSON object requested, multiple (or no) rows returned"), QStringLiteral("PGRST116"),
        QStringLiteral("Results contain %1 rows, application/vnd.pgrst.object+json requires 1 row").arg(rows), {}, 406);
}

// The backend's answer as it came.
QCoro::Task<HttpResponse> send(QPointer<Client> client, QueryBuilder builder)
{
    // The QPointer turns null when the client is destroyed, which a stored builder may outlive.
    // Thrown inside a coroutine, the exception reaches the caller where the task is awaited.
    if (!client)
        throw Exception(QStringLiteral("The backend client no longer exists"));
    // The client is used only up to the first suspension, so this function does not touch it again
    // once the answer arrives. Only a GET goes through SharedReads; HEAD and writes go straight to
    // the transport.
    const HttpRequest request =
        builder.buildRequest(client->serviceUrl(QStringLiteral("rest")), client->commonHeaders());
    // Named before it is awaited: GCC destroys a temporary built inside a co_await expression twice.
    QCoro::Task<HttpResponse> sending =
        request.method == "GET" ? SharedReads::sendRead(*client, request) : client->transport().send(request);
    co_return co_await std::move(sending);
}

// Both parameters are taken by value so that they live in the coroutine's frame: execute() may be
// called on a temporary builder that is gone before the answer comes. The builder is copied into
// send because it is needed again to parse.
QCoro::Task<QueryResult> run(QPointer<Client> client, QueryBuilder builder)
{
    QCoro::Task<HttpResponse> sending = send(std::move(client), builder);
    const HttpResponse response = co_await std::move(sending);
    co_return builder.parseResponse(response);
}

// A page after the first of a whole read holds only rows not read before: those after the last row read; for a read
// by offset, which knows no row's place, rows that end on another row than the last one read. A backend that answers
// anything else has not read on, and reading on would go round without end.
bool readsOn(const QJsonArray &pageRows, const QList<std::optional<detail::Place>> &places,
             const QSet<QString> &placesRead, const QJsonArray &rowsRead)
{
    // An empty page is a proper end of the read. Leaving here also keeps the last() calls below
    // off empty lists.
    if (pageRows.isEmpty())
        return true;
    if (!places.last())
        return pageRows.last() != rowsRead.last();
    // One known place is enough to refuse the page: after rows 1 and 2, a page holding 2 and 3
    // fails although 3 is new.
    return std::none_of(places.cbegin(), places.cend(), [&placesRead](const std::optional<detail::Place> &place) {
        return place && placesRead.contains(place->join(u','));
    });
}

} // namespace

QueryBuilder::QueryBuilder(QPointer<Client> client, QString table) : m_client(std::move(client))
{
    m_state.path = std::move(table);
    // The schema is copied now, so a later change of the client's options does not reach this
    // builder. The member is tested because the parameter has been moved from.
    if (m_client)
        m_state.schema = m_client->options().schema;
}

QueryBuilder QueryBuilder::select(const QString &columns) const
{
    QueryBuilder next = *this;
    next.m_state.columns = postgrest::cleanSelect(columns);
    // The method is looked at when select is called: after insert or update it also asks for the
    // written rows back, while before them it only sets the columns.
    if (!isRead(m_state.method))
        next.m_state.returnRepresentation = true;
    return next;
}

// Filters and other parameters already set stay in place; method and body are replaced together,
// so remove() also drops the body of an earlier write.
QueryBuilder QueryBuilder::withWrite(QByteArray method, const std::optional<QJsonValue> &body) const
{
    QueryBuilder next = *this;
    next.m_state.method = std::move(method);
    next.m_state.body = body;
    return next;
}

QueryBuilder QueryBuilder::insert(const QJsonValue &rows) const
{
    return withWrite("POST", rows);
}

// An insert with a rule for rows that already exist, sent as Prefer entries. An empty onConflict
// sends no on_conflict parameter, and defaultToNull = false adds missing=default, so absent
// columns get their database default.
QueryBuilder QueryBuilder::upsert(const QJsonValue &rows, const UpsertOptions &options) const
{
    QueryBuilder next = withWrite("POST", rows);
    next.m_state.onConflict = options.onConflict;
    next.m_state.resolution =
        options.ignoreDuplicates ? QStringLiteral("ignore-duplicates") : QStringLiteral("merge-duplicates");
    next.m_state.missingDefault = !options.defaultToNull;
    return next;
}

QueryBuilder QueryBuilder::update(const QJsonObject &values) const
{
    return withWrite("PATCH", values);
}

QueryBuilder QueryBuilder::remove() const
{
    return withWrite("DELETE", std::nullopt);
}

// Appends and never replaces, so several filters on one column all count: gte("age", 18) and
// lt("age", 65) send age=gte.18&age=lt.65, which PostgREST joins with AND.
QueryBuilder QueryBuilder::withParam(const QString &key, const QString &value) const
{
    QueryBuilder next = *this;
    next.m_state.params.append({key, value});
    return next;
}

// The value goes unquoted, as a filter in its own parameter runs to the end of that parameter.
// Inside or() the same text would need quoting.
QueryBuilder QueryBuilder::filter(const QString &column, const QString &op, const QVariant &value) const
{
    return withParam(column, op + QLatin1Char('.') + postgrest::valueText(value));
}

QueryBuilder QueryBuilder::eq(const QString &column, const QVariant &value) const
{
    return filter(column, QStringLiteral("eq"), value);
}

QueryBuilder QueryBuilder::neq(const QString &column, const QVariant &value) const
{
    return filter(column, QStringLiteral("neq"), value);
}

QueryBuilder QueryBuilder::gt(const QString &column, const QVariant &value) const
{
    return filter(column, QStringLiteral("gt"), value);
}

QueryBuilder QueryBuilder::gte(const QString &column, const QVariant &value) const
{
    return filter(column, QStringLiteral("gte"), value);
}

QueryBuilder QueryBuilder::lt(const QString &column, const QVariant &value) const
{
    return filter(column, QStringLiteral("lt"), value);
}

QueryBuilder QueryBuilder::lte(const QString &column, const QVariant &value) const
{
    return filter(column, QStringLiteral("lte"), value);
}

QueryBuilder QueryBuilder::like(const QString &column, const QString &pattern) const
{
    return filter(column, QStringLiteral("like"), pattern);
}

QueryBuilder QueryBuilder::ilike(const QString &column, const QString &pattern) const
{
    return filter(column, QStringLiteral("ilike"), pattern);
}

// An invalid or null QVariant is written as null, so is("deleted_at", QVariant()) gives
// deleted_at=is.null.
QueryBuilder QueryBuilder::is(const QString &column, const QVariant &value) const
{
    return filter(column, QStringLiteral("is"), value);
}

// Bypasses filter(), which would write the list as an array literal in braces: values 1 and 2 must
// become id=in.(1,2). A missing value in the list throws here, while the query is built, not when
// it is sent.
QueryBuilder QueryBuilder::inFilter(const QString &column, const QVariantList &values) const
{
    return withParam(column, QStringLiteral("in.") + postgrest::inList(values));
}

// A list operand becomes a PostgreSQL array literal: a and b on column tags give
// tags=cs.{"a","b"}.
QueryBuilder QueryBuilder::contains(const QString &column, const QVariant &value) const
{
    return filter(column, QStringLiteral("cs"), value);
}

QueryBuilder QueryBuilder::containedBy(const QString &column, const QVariant &value) const
{
    return filter(column, QStringLiteral("cd"), value);
}

QueryBuilder QueryBuilder::overlaps(const QString &column, const QVariant &value) const
{
    return filter(column, QStringLiteral("ov"), value);
}

QueryBuilder QueryBuilder::notFilter(const QString &column, const QString &op, const QVariant &value) const
{
    const bool list = value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
    // Only "in" with a real list takes the bracketed form. A text operand for "in" is passed on as
    // written, so it must bring its own brackets.
    const QString operand =
        op == QLatin1String("in") && list ? postgrest::inList(value.toList()) : postgrest::valueText(value);
    return withParam(column, QStringLiteral("not.") + op + QLatin1Char('.') + operand);
}

// The body is taken as it stands, so values in it must already be quoted where the grammar needs
// it. Being appended, it narrows the query beside an or filter set earlier; PageCursor relies on
// this to continue a read that has one.
QueryBuilder QueryBuilder::orFilter(const QString &filters, const QString &referencedTable) const
{
    return withParam(scopedKey(referencedTable, QStringLiteral("or")), QLatin1Char('(') + filters + QLatin1Char(')'));
}

QueryBuilder QueryBuilder::order(const QString &column, const OrderOptions &options) const
{
    QueryBuilder next = *this;
    const QString key = scopedKey(options.referencedTable, QStringLiteral("order"));
    const QString term = postgrest::orderTerm(column, options.ascending, options.nullsFirst);
    // All terms for one table share a single parameter, in call order, the first sorting first.
    // PageCursor looks only at the first "order" parameter, so a second one would hide terms from
    // it.
    for (auto &[name, value] : next.m_state.params) {
        if (name == key) {
            value += QLatin1Char(',') + term;
            return next;
        }
    }
    next.m_state.params.append({key, term});
    return next;
}

QueryBuilder QueryBuilder::limit(int count, const QString &referencedTable) const
{
    QueryBuilder next = *this;
    const QString key = scopedKey(referencedTable, QStringLiteral("limit"));
    // Unlike a filter, a limit replaces the one before: limit(10) then limit(5) sends only
    // limit=5.
    next.m_state.params.removeIf([&](const auto &param) { return param.first == key; });
    next.m_state.params.append({key, QString::number(count)});
    return next;
}

// Both ends are included, so range(20, 29) sends limit=10 and offset=20.
QueryBuilder QueryBuilder::range(int from, int to, const QString &referencedTable) const
{
    QueryBuilder next = limit(to - from + 1, referencedTable);
    const QString key = scopedKey(referencedTable, QStringLiteral("offset"));
    next.m_state.params.removeIf([&](const auto &param) { return param.first == key; });
    next.m_state.params.append({key, QString::number(from)});
    return next;
}

QueryBuilder QueryBuilder::count(CountMethod method) const
{
    QueryBuilder next = *this;
    next.m_state.count = method;
    return next;
}

QueryBuilder QueryBuilder::head() const
{
    QueryBuilder next = *this;
    next.m_state.method = "HEAD";
    return next;
}

QueryBuilder QueryBuilder::single() const
{
    QueryBuilder next = *this;
    next.m_state.singular = State::Singular::single;
    return next;
}

QueryBuilder QueryBuilder::maybeSingle() const
{
    QueryBuilder next = *this;
    next.m_state.singular = State::Singular::maybe;
    return next;
}

// Only the client, schema, table and key go over to the stream; filters, order and limits set on
// this builder do not.
StreamBuilder QueryBuilder::stream(const QStringList &primaryKey) const
{
    return StreamBuilder(m_client, m_state.schema, m_state.path, primaryKey);
}

HttpRequest QueryBuilder::buildRequest(const QUrl &restBase, const HeaderList &commonHeaders) const
{
    QList<QPair<QString, QString>> params;
    if (m_state.columns)
        params.append({QStringLiteral("select"), *m_state.columns});
    // Names the union of the rows' keys, so rows may differ in shape: [{"a":1},{"b":2}] gives
    // columns "a","b". A procedure's array body is an argument, not rows, and is left out.
    if (m_state.body && m_state.body->isArray() && m_state.method == "POST" &&
        !m_state.path.startsWith(QLatin1String("rpc/")))
        params.append({QStringLiteral("columns"), postgrest::columnsOf(m_state.body->toArray())});
    if (!m_state.onConflict.isEmpty())
        params.append({QStringLiteral("on_conflict"), m_state.onConflict});
    params.append(m_state.params);

    // The slash stays unescaped so that a path such as rpc/name keeps its two segments.
    QByteArray url = restBase.toEncoded() + '/' + QUrl::toPercentEncoding(m_state.path, "/");
    if (!params.isEmpty())
        url += '?' + postgrest::encodeQuery(params);

    HttpRequest request;
    request.method = m_state.method;
    request.url = QUrl::fromEncoded(url);
    request.headers = commonHeaders;
    // PostgREST takes the schema from a different header for reads than for writes.
    request.headers.emplaceBack(isRead(m_state.method) ? "Accept-Profile" : "Content-Profile", m_state.schema.toUtf8());

    QStringList prefer;
    if (m_state.returnRepresentation)
        prefer.append(QStringLiteral("return=representation"));
    if (!m_state.resolution.isEmpty())
        prefer.append(QStringLiteral("resolution=") + m_state.resolution);
    if (m_state.missingDefault)
        prefer.append(QStringLiteral("missing=default"));
    if (m_state.count != CountMethod::none)
        prefer.append(countText(m_state.count));
    if (!prefer.isEmpty())
        request.headers.emplaceBack("Prefer", prefer.join(QLatin1Char(',')).toUtf8());

    // A GET for at most one row asks for a plain list, so that no match is an ordinary empty
    // answer instead of an error; parseResponse then unwraps the list.
    const bool plainMaybe = m_state.singular == State::Singular::maybe && m_state.method == "GET";
    if (m_state.singular == State::Singular::single || (m_state.singular == State::Singular::maybe && !plainMaybe))
        request.headers.emplaceBack("Accept", objectMediaType);
    else
        request.headers.emplaceBack("Accept", "application/json");

    // An absent body sends nothing, while one holding JSON null still sends the text null.
    if (m_state.body) {
        request.headers.emplaceBack("Content-Type", "application/json");
        request.body = detail::toJsonBytes(*m_state.body);
    }
    return request;
}

QueryResult QueryBuilder::parseResponse(const HttpResponse &response) const
{
    QueryResult result;
    result.status = response.status;
    if (!response.ok()) {
        PostgrestException error = postgrest::errorFromResponse(response);
        const bool noRow = m_state.singular == State::Singular::maybe && error.code() == QLatin1String("PGRST116") &&
                           error.details().contains(QLatin1String("0 rows"));
        if (!noRow)
            throw error;
        result.data = QJsonValue::Null;
        return result;
    }
    // A total is read only when one was asked for: "0-24/3573" gives 3573. A missing or malformed
    // header leaves the count unset and does not fail the request.
    if (m_state.count != CountMethod::none) {
        if (const auto range = postgrest::parseContentRange(response.header("Content-Range")))
            result.count = range->total;
    }
    // HEAD, or a write that asked for no rows back, has no body. This must come before the parse,
    // which refuses empty text.
    if (response.body.trimmed().isEmpty()) {
        result.data = QJsonValue::Null;
        return result;
    }
    const std::optional<QJsonValue> data = detail::parseJson(response.body);
    if (!data)
        throw PostgrestException(QStringLiteral("The backend answered with text that is not JSON"), {},
                                 QString::fromUtf8(response.body.left(200)), {}, response.status);
    result.data = *data;
    // An empty list becomes null, [{"id":7}] becomes {"id":7}, and two rows or more throw. An
    // answer that is not a list stays as it is.
    if (m_state.singular == State::Singular::maybe && data->isArray()) {
        const QJsonArray rows = data->toArray();
        if (rows.size() > 1)
            throw tooManyRows(rows.size());
        result.data = rows.isEmpty() ? QJsonValue(QJsonValue::Null) : rows.first();
    }
    return result;
}

QCoro::Task<QueryResult> QueryBuilder::execute() const
{
    return run(m_client, *this);
}

// Reads the whole set in the query's order; a limit already on the query gives way to pageSize.
// With 5 rows and pages of 2 it sends four requests, answered with 2, 2, 1 and 0 rows; with 2 rows
// the first page's count ends it after one.
QCoro::Task<QJsonArray> readEveryPage(QueryBuilder read, int pageSize)
{
    const detail::PageCursor cursor(read);
    QJsonArray rows;
    QSet<QString> placesRead;
    QueryBuilder next = cursor.firstPage(pageSize);
    for (bool first = true;; first = false) {
        // Named before it is awaited: GCC destroys a temporary built inside a co_await expression twice.
        QCoro::Task<HttpResponse> asking = send(next.client(), next);
        const HttpResponse answer = co_await std::move(asking);
        const QueryResult page = next.parseResponse(answer);
        const QJsonArray pageRows = page.rows();
        const QList<std::optional<detail::Place>> places = cursor.placesOf(pageRows, answer.body);
        // Checked before the page is added: afterwards its own places would be among those read
        // and every keyed page would look like a repeat.
        if (!first && !readsOn(pageRows, places, placesRead, rows))
            throw PostgrestException(QStringLiteral("Il server di KORVAN ha risposto con righe già lette invece delle "
                                                    "successive: la lettura è stata interrotta."),
                                     {}, {}, {}, page.status);
        for (qsizetype i = 0; i < pageRows.size(); ++i) {
            rows.append(pageRows[i]);
            if (places[i])
                placesRead.insert(places[i]->join(u','));
        }
        // A page shorter than asked is no end: the backend may answer fewer rows than that. The set is whole when
        // its first page holds as many rows as the set counted, or when a page after the last row seen is empty.
        const bool counted = first && page.count && rows.size() >= *page.count;
        // Only the first page's count can end the read, as a later page's filter narrows what is
        // counted. The helper columns come off here and no sooner, because the cursor needs them
        // to place rows.
        if (pageRows.isEmpty() || counted)
            co_return cursor.asAsked(std::move(rows));
        // The page is not empty here, so last() is valid. Without a place for that row the next
        // page goes by offset, counted from the start of the set, hence the total read so far.
        next = cursor.pageAfter(places.last(), rows.size(), pageSize);
    }
}

} // namespace supabase

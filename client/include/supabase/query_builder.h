#pragma once

#include "supabase/http.h"
#include "supabase/stream.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>

namespace supabase {

class Client;

enum class CountMethod { none, exact, planned, estimated };

struct OrderOptions
{
    // The house rule: an ordering that does not ask for ascending is descending, nulls last.
    bool ascending = false;
    bool nullsFirst = false;
    QString referencedTable;
};

struct UpsertOptions
{
    QString onConflict;            // comma-separated column list of a unique constraint
    bool ignoreDuplicates = false; // true → keep the stored row (DO NOTHING)
    // false → a key some rows of a bulk write lack takes the column's DEFAULT in them, not null
    bool defaultToNull = true;
};

struct QueryResult
{
    QJsonValue data;             // array; object after single(); object or null after maybeSingle(); any JSON for rpc
    std::optional<qint64> count; // set when a count was asked and the server gave one
    int status = 0;

    [[nodiscard]] QJsonArray rows() const { return data.toArray(); }
    [[nodiscard]] std::optional<QJsonObject> row() const
    {
        return data.isObject() ? std::optional<QJsonObject>(data.toObject()) : std::nullopt;
    }
    bool operator==(const QueryResult &) const = default;
};

// A REST request under construction. It is a value: every call returns a changed copy, so a partly
// built query can be kept and extended in several ways.
class QueryBuilder final
{
public:
    // table may also be "rpc/<fn>" (Client::rpc builds that one).
    QueryBuilder(QPointer<Client> client, QString table);

    // Reads (or, after insert/update/upsert/remove, asks the changed rows back).
    [[nodiscard]] QueryBuilder select(const QString &columns = QStringLiteral("*")) const;

    [[nodiscard]] QueryBuilder insert(const QJsonValue &rows) const; // object or array of objects
    [[nodiscard]] QueryBuilder upsert(const QJsonValue &rows, const UpsertOptions &options = {}) const;
    [[nodiscard]] QueryBuilder update(const QJsonObject &values) const;
    [[nodiscard]] QueryBuilder remove() const; // DELETE

    // Filters. column may be "embed.col" to filter an embedded resource.
    [[nodiscard]] QueryBuilder eq(const QString &column, const QVariant &value) const;
    [[nodiscard]] QueryBuilder neq(const QString &column, const QVariant &value) const;
    [[nodiscard]] QueryBuilder gt(const QString &column, const QVariant &value) const;
    [[nodiscard]] QueryBuilder gte(const QString &column, const QVariant &value) const;
    [[nodiscard]] QueryBuilder lt(const QString &column, const QVariant &value) const;
    [[nodiscard]] QueryBuilder lte(const QString &column, const QVariant &value) const;
    [[nodiscard]] QueryBuilder like(const QString &column, const QString &pattern) const;
    [[nodiscard]] QueryBuilder ilike(const QString &column, const QString &pattern) const;
    [[nodiscard]] QueryBuilder is(const QString &column, const QVariant &value) const; // null/true/false
    // A missing value among the values throws Exception: the backend would read it as the text "null".
    [[nodiscard]] QueryBuilder inFilter(const QString &column, const QVariantList &values) const;
    [[nodiscard]] QueryBuilder contains(const QString &column, const QVariant &value) const;    // cs
    [[nodiscard]] QueryBuilder containedBy(const QString &column, const QVariant &value) const; // cd
    [[nodiscard]] QueryBuilder overlaps(const QString &column, const QVariant &value) const;    // ov
    // "not.<op>.<value>"; a list value with op "in" becomes an in-list.
    [[nodiscard]] QueryBuilder notFilter(const QString &column, const QString &op, const QVariant &value) const;
    // Raw or() expression body, e.g. "name.ilike.*x*,code.eq.5"; build parts with postgrest::condition.
    [[nodiscard]] QueryBuilder orFilter(const QString &filters, const QString &referencedTable = {}) const;
    // Any operator written out: filter("tags", "cs", "{a}") sends tags=cs.{a}.
    [[nodiscard]] QueryBuilder filter(const QString &column, const QString &op, const QVariant &value) const;

    // Modifiers.
    [[nodiscard]] QueryBuilder order(const QString &column, const OrderOptions &options = {}) const;
    [[nodiscard]] QueryBuilder limit(int count, const QString &referencedTable = {}) const;
    [[nodiscard]] QueryBuilder range(int from, int to, const QString &referencedTable = {}) const;
    [[nodiscard]] QueryBuilder count(CountMethod method = CountMethod::exact) const;
    [[nodiscard]] QueryBuilder head() const; // no rows, only the count
    [[nodiscard]] QueryBuilder single() const;
    [[nodiscard]] QueryBuilder maybeSingle() const;

    // Realtime table stream over this table (filters of the stream are set on the stream builder).
    [[nodiscard]] StreamBuilder stream(const QStringList &primaryKey) const;

    // The request this builder stands for, given the REST base (<url>/rest/v1) and the common headers.
    [[nodiscard]] HttpRequest buildRequest(const QUrl &restBase, const HeaderList &commonHeaders) const;
    // Turns the answer into a result, or throws PostgrestException.
    [[nodiscard]] QueryResult parseResponse(const HttpResponse &response) const;

    [[nodiscard]] QCoro::Task<QueryResult> execute() const;
    // The client the request is sent through.
    [[nodiscard]] const QPointer<Client> &client() const { return m_client; }

    struct State
    {
        QString path;
        QString schema = QStringLiteral("public");
        QByteArray method = "GET";
        std::optional<QString> columns; // select=
        QList<QPair<QString, QString>> params;
        std::optional<QJsonValue> body;
        QString onConflict;
        QString resolution; // merge-duplicates / ignore-duplicates
        bool missingDefault = false;
        bool returnRepresentation = false;
        CountMethod count = CountMethod::none;
        enum class Singular { none, single, maybe } singular = Singular::none;
        bool operator==(const State &) const = default;
    };
    [[nodiscard]] const State &state() const { return m_state; }

private:
    [[nodiscard]] QueryBuilder withParam(const QString &key, const QString &value) const;
    [[nodiscard]] QueryBuilder withWrite(QByteArray method, const std::optional<QJsonValue> &body) const;

    QPointer<Client> m_client;
    State m_state;
};

// The most rows a hosted project answers to one read unless it is told otherwise; past them the rest are
// left out without an error.
inline constexpr int kRowsPerAnswer = 1000;

// Every row the read finds, asked in pages of at most `pageSize` rows, each page the rows after the last one seen in
// the read's order, until the first page holds the whole set it counted or a later page comes back empty: a page
// shorter than asked is no end, as a backend may cap its answers lower. The read must be ordered last by a key no
// row leaves null, so that the pages neither overlap nor leave a row out, even when rows are written meanwhile. A page
// that brings a row already read, or by offset ends on the row the one before ended on, has not read on past it: the
// read ends there with a PostgrestException, as reading on could go round without end.
[[nodiscard]] QCoro::Task<QJsonArray> readEveryPage(QueryBuilder read, int pageSize = kRowsPerAnswer);

} // namespace supabase

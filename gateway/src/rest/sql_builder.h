#pragma once

#include "db/pg_result.h"
#include "db/sql_identifier.h"
#include "rest/query_model.h"
#include "rest/schema_cache.h"

#include <QByteArrayList>
#include <QSet>

#include <functional>

namespace korvan::gateway::rest {

// A table or function of the exposed schema, quoted by the gateway's one identifier function.
[[nodiscard]] QByteArray qualifiedName(const QString &name);
// A PostgreSQL array literal ({"a","b"}) for values bound as one parameter.
[[nodiscard]] QByteArray arrayLiteral(const QStringList &items);

// The pieces of one level of a read: the root or an embed, already bound to a table alias.
struct LevelSql
{
    QByteArray select;
    QByteArrayList where;
    QByteArray order;
    QByteArray limit;

    [[nodiscard]] QByteArray whereClause() const;
};

// Turns parsed query parameters into SQL over the schema cache. Identifiers come from the cache only and
// every value becomes a bound parameter; faults are thrown as RestException.
class SqlBuilder final
{
public:
    SqlBuilder(const SchemaCache &cache, const QueryParams &query);

    QByteArray bind(const std::optional<QByteArray> &value);
    [[nodiscard]] QList<std::optional<QByteArray>> takeParams() { return std::move(m_params); }
    QByteArray nextAlias();

    // One level of the select tree; `path` names it among the query's levels. An aliased embed also answers
    // to its relation's name (`otherPath`), as the official client names it in `referencedTable` options.
    LevelSql level(const Table &table, const QByteArray &alias, const std::vector<SelectItem> &items,
                   const EmbedPath &path, const EmbedPath &otherPath = {});
    QByteArray columnExpression(const Table &table, const QByteArray &alias, const Field &field);
    // Every level named in the query string must be an embed of the select.
    void checkAllLevelsUsed() const;
    [[nodiscard]] bool hasAnyCondition() const;

private:
    QByteArray selectItem(const Table &table, const QByteArray &alias, const SelectItem &item);
    // The SQL of a filter on an embed itself, or nothing when the filter names a column.
    using EmbedTest = std::function<QByteArray(const Condition &)>;
    QByteArray condition(const Table &table, const QByteArray &alias, const Condition &condition,
                         const EmbedTest &embedTest);
    QByteArray leaf(const Table &table, const QByteArray &alias, const Field &field, const Operation &operation);
    [[nodiscard]] LevelParams paramsFor(const EmbedPath &path, const EmbedPath &otherPath);
    QByteArray orderTerm(const Table &table, const QByteArray &alias, const OrderTerm &term,
                         const std::vector<SelectItem> &items);

    const SchemaCache &m_cache;
    const QueryParams &m_query;
    QList<std::optional<QByteArray>> m_params;
    QSet<EmbedPath> m_usedPaths;
    int m_aliases = 0;
};

} // namespace korvan::gateway::rest

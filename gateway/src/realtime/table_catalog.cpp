/*
 * Looks up a table's columns, primary key and rule columns in pg_catalog and keeps each successful
 * answer in a hash. A lookup tries the hash first; on a miss it takes a pooled connection, runs
 * one query and folds its rows into a TableInfo. A failed query leaves the hash untouched, so the
 * next lookup asks the database again. Entries have no expiry: whoever learns that a table changed
 * must call forget before asking again.
 */
#include "realtime/table_catalog.h"

namespace korvan::gateway::realtime {

namespace {

QString cacheKey(const QString &schema, const QString &name)
{
    // PostgreSQL identifiers cannot contain a null character, so it keeps the two parts apart: "a"
    // with "bc" and "ab" with "c" get different keys.
    return schema + QChar(0) + name;
}

} // namespace

QCoro::Task<std::optional<TableInfo>> TableCatalog::table(QString schema, QString name)
{
    const QString key = cacheKey(schema, name);
    if (const auto known = m_tables.constFind(key); known != m_tables.constEnd())
        co_return *known;
    PgLease lease = co_await m_pool.acquire();
    PgStatement statement{
        QByteArrayLiteral(
            "SELECT a.attname, t.typname, array_position(i.indkey::int2[], a.attnum), "
            "c.relrowsecurity AND EXISTS (SELECT 1 FROM pg_catalog.pg_depend d "
            "JOIN pg_catalog.pg_policy p ON p.oid = d.objid AND p.polcmd IN ('r', '*') "
            "WHERE d.classid = 'pg_catalog.pg_policy'::regclass AND d.refclassid = 'pg_catalog.pg_class'::regclass "
            "AND d.refobjid = c.oid AND d.refobjsubid = a.attnum) "
            "FROM pg_catalog.pg_class c "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
            "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
            "LEFT JOIN pg_catalog.pg_index i ON i.indrelid = c.oid AND i.indisprimary "
            "WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind IN ('r', 'p') "
            "ORDER BY a.attnum"),
        {schema.toUtf8(), name.toUtf8()}};
    const PgResult result = co_await lease->exec(std::move(statement));
    if (!result.ok() || result.rowCount() == 0)
        co_return std::nullopt;
    TableInfo info{schema, name, {}, {}, {}};
    QMap<int, QString> keyColumns;
    for (int row = 0; row < result.rowCount(); ++row) {
        const QString column = QString::fromUtf8(result.value(row, 0));
        info.columns.append({column, QString::fromUtf8(result.value(row, 1))});
        // Rows come in column order, but the key has its own: for a key (b, a) on columns a, b the
        // map sorts by index position and yields b, a.
        if (!result.isNull(row, 2))
            keyColumns.insert(result.value(row, 2).toInt(), column);
        if (result.value(row, 3) == "t")
            info.ruleColumns.append(column);
    }
    info.primaryKey = keyColumns.values();
    if (info.primaryKey.isEmpty())
        co_return std::nullopt;
    m_tables.insert(key, info);
    co_return info;
}

void TableCatalog::forget(const QString &schema, const QString &name)
{
    m_tables.remove(cacheKey(schema, name));
}

} // namespace korvan::gateway::realtime

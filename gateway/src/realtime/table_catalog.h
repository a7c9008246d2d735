#pragma once

#include "db/pg_pool.h"
#include "realtime/table_change.h"

#include <QCoroTask>
#include <QHash>

#include <optional>

namespace korvan::gateway::realtime {

// The columns and primary keys of the tables subscribers follow, and the columns their reading rules look at
// (those a reading policy depends on, as the database records to refuse dropping them), read from pg_catalog once
// per table and kept until a statement on the table fails (the table may have been altered or dropped).
class TableCatalog final
{
public:
    explicit TableCatalog(PgPool &pool) : m_pool(pool) {}

    // Nothing when the table does not exist or has no primary key; that answer is not kept, so a table created
    // later is found.
    QCoro::Task<std::optional<TableInfo>> table(QString schema, QString name);
    void forget(const QString &schema, const QString &name);

private:
    PgPool &m_pool;
    QHash<QString, TableInfo> m_tables;
};

} // namespace korvan::gateway::realtime

#pragma once

#include "db/pg_result.h"
#include "realtime/table_change.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace korvan::gateway::realtime {

// The signed-in subscribers that may read a changed row of a table whose only reading rule is the company
// members' one: every member of the row's company sees it alike, so one check as one of them answers for all.
struct CompanyReaders
{
    QString column;       // the row's company column
    QSet<QUuid> accounts; // the members of the row's company among the accounts asked about
};

// Asks, as the gateway itself, which of the accounts are members of the company of the change's row; the database
// answers nothing for a table of any other rule.
[[nodiscard]] PgStatement companyReadersStatement(const TableInfo &table, const TableChange &change,
                                                  const QList<QUuid> &accounts);
// Nothing when the table has another rule or the question failed.
[[nodiscard]] std::optional<CompanyReaders> parseCompanyReaders(const PgResult &result);

} // namespace korvan::gateway::realtime

#pragma once

#include "db/pg_result.h"
#include "realtime/table_change.h"

#include <QHash>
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

// What earlier changes taught: each table's company column and, for each company, one of its members. A change's
// row can then be checked as that member while the members are still being looked up; only a guess, which the
// lookup confirms or throws away.
class KnownMembers
{
public:
    struct Guess
    {
        QString column;
        QUuid account;
    };

    // The member found for the company of the changed row by an earlier change of the table.
    [[nodiscard]] std::optional<Guess> of(const TableInfo &table, const TableChange &change) const;
    void learn(const TableInfo &table, const TableChange &change, const QString &column, const QUuid &member);

private:
    QHash<QString, QString> m_columns;
    QHash<QString, QUuid> m_members;
};

} // namespace korvan::gateway::realtime

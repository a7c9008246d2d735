/*
 * Asks the database which of the given accounts may read a changed row, reads the answer, and
 * remembers one member per company to guess from on later changes. The statement and the parser
 * belong together: the parser relies on the column order and the array text that the query
 * selects. The memory is filled from earlier results and consulted by table, then by company.
 */
#include "realtime/company_readers.h"

#include <QJsonDocument>

namespace korvan::gateway::realtime {

PgStatement companyReadersStatement(const TableInfo &table, const TableChange &change, const QList<QUuid> &accounts)
{
    QByteArrayList ids;
    ids.reserve(accounts.size());
    for (const QUuid &account : accounts)
        ids.append(account.toByteArray(QUuid::WithoutBraces));
    static const QByteArray sql = QByteArrayLiteral("SELECT company_column, readers::text "
                                                    "FROM realtime.company_readers($1, $2, $3::jsonb, $4::uuid[])");
    return {sql,
            {table.schema.toUtf8(), table.name.toUtf8(), QJsonDocument(change.record).toJson(QJsonDocument::Compact),
             '{' + ids.join(',') + '}'},
            true};
}

// Nothing is returned for a failed query, for any number of rows but one, or for a null company
// column, so an empty account set means that the query did answer.
std::optional<CompanyReaders> parseCompanyReaders(const PgResult &result)
{
    if (!result.ok() || result.rowCount() != 1 || result.isNull(0, 0))
        return std::nullopt;
    CompanyReaders readers{QString::fromUtf8(result.value(0, 0)), {}};
    // A uuid array's text: {id,id,...} without quotes.
    const QByteArray list = result.value(0, 1);
    for (const QByteArray &id : list.mid(1, list.size() - 2).split(',')) {
        // An empty array "{}" leaves empty text, which still splits into one empty piece; without
        // this test it would be added as a null id.
        if (!id.isEmpty())
            readers.accounts.insert(QUuid::fromString(QLatin1String(id)));
    }
    return readers;
}

namespace {

// Companies remembered at most; past it the memory starts again, costing one lookup's wait per company.
constexpr qsizetype kMaxKnownCompanies = 4096;

// With the schema in the key, tables of the same name in two schemas keep their own columns.
QString tableKey(const TableInfo &table)
{
    return table.schema + u'.' + table.name;
}

} // namespace

// The column is known per table but the member per company value, so a company learned from one
// table also gives a guess for another whose column is known.
std::optional<KnownMembers::Guess> KnownMembers::of(const TableInfo &table, const TableChange &change) const
{
    const auto column = m_columns.constFind(tableKey(table));
    if (column == m_columns.cend())
        return std::nullopt;
    const auto member = m_members.constFind(change.record.value(*column).toString());
    if (member == m_members.cend())
        return std::nullopt;
    return Guess{*column, *member};
}

void KnownMembers::learn(const TableInfo &table, const TableChange &change, const QString &column, const QUuid &member)
{
    m_columns.insert(tableKey(table), column);
    // Clears the companies but not the table columns. It also clears when the company being
    // learned is already among them, as only the size is tested.
    if (m_members.size() >= kMaxKnownCompanies)
        m_members.clear();
    m_members.insert(change.record.value(column).toString(), member);
}

} // namespace korvan::gateway::realtime

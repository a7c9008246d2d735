#include "realtime/table_change.h"

#include <QJsonDocument>

#include <algorithm>

namespace korvan::gateway::realtime {

namespace {

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString sqlOperator(FilterOperator op)
{
    switch (op) {
    case FilterOperator::Eq: return QStringLiteral("=");
    case FilterOperator::Neq: return QStringLiteral("<>");
    case FilterOperator::Lt: return QStringLiteral("<");
    case FilterOperator::Lte: return QStringLiteral("<=");
    case FilterOperator::Gt: return QStringLiteral(">");
    case FilterOperator::Gte: return QStringLiteral(">=");
    case FilterOperator::In: return QStringLiteral("= ANY");
    }
    return {};
}

QString qualifiedName(const TableInfo &table)
{
    return quotedIdentifier(table.schema) + u'.' + quotedIdentifier(table.name);
}

// The changed row as a value of the table's own row type, so that every comparison casts as the column does.
QString rowFromJson(const TableInfo &table, const QString &alias)
{
    return QStringLiteral("jsonb_populate_record(NULL::") + qualifiedName(table) + QStringLiteral(", $1::jsonb) ") + alias;
}

QString keyMatch(const TableInfo &table, const QString &left, const QString &right)
{
    QStringList terms;
    for (const QString &column : table.primaryKey)
        terms << left + u'.' + quotedIdentifier(column) + QStringLiteral(" = ") + right + u'.' + quotedIdentifier(column);
    return terms.join(QStringLiteral(" AND "));
}

// Appends the filter tests on alias r, binding their values after the parameters already in the statement.
QString filterColumns(const QList<ChangeFilter> &filters, PgStatement &statement)
{
    QString columns;
    for (const ChangeFilter &filter : filters) {
        statement.params.append(filter.value.toUtf8());
        columns += QStringLiteral(", (r.") + quotedIdentifier(filter.column) + u' ' + sqlOperator(filter.op) + QStringLiteral("($")
                   + QString::number(statement.params.size()) + QStringLiteral("))");
    }
    return columns;
}

} // namespace

bool TableInfo::hasColumn(const QString &column) const
{
    return std::any_of(columns.begin(), columns.end(), [&column](const TableColumn &c) { return c.name == column; });
}

QJsonArray TableInfo::columnsJson() const
{
    QJsonArray array;
    for (const TableColumn &column : columns)
        array.append(QJsonObject{{QStringLiteral("name"), column.name}, {QStringLiteral("type"), column.type}});
    return array;
}

std::optional<TableChange> parseTableChange(const QByteArray &payload)
{
    const QJsonObject object = QJsonDocument::fromJson(payload).object();
    TableChange change;
    change.schema = object.value(QStringLiteral("schema")).toString();
    change.table = object.value(QStringLiteral("table")).toString();
    change.type = object.value(QStringLiteral("type")).toString();
    change.commitTimestamp = object.value(QStringLiteral("commit_timestamp")).toString();
    change.key = object.value(QStringLiteral("pk")).toObject();
    change.record = object.value(QStringLiteral("record")).toObject();
    change.oldRecord = object.value(QStringLiteral("old_record")).toObject();
    change.truncated = object.value(QStringLiteral("truncated")).toBool();
    static const QStringList types{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
    if (change.schema.isEmpty() || change.table.isEmpty() || !types.contains(change.type) || change.key.isEmpty())
        return std::nullopt;
    return change;
}

QString quotedIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

PgStatement changeCheckStatement(const TableInfo &table, const TableChange &change, const QList<ChangeFilter> &filters)
{
    // Parameter $1 is the row (or key) as JSON; the filter values follow it.
    PgStatement statement;
    const QString name = qualifiedName(table);
    QString sql;
    if (change.type == QStringLiteral("DELETE")) {
        // A delete is not checked against the subscriber's policies: it only ever reveals the key.
        statement.params.append(compactJson(change.oldRecord));
        sql = QStringLiteral("SELECT NULL::text") + filterColumns(filters, statement) + QStringLiteral(" FROM ") + rowFromJson(table, QStringLiteral("r"));
    } else if (change.truncated) {
        statement.params.append(compactJson(change.key));
        sql = QStringLiteral("SELECT to_jsonb(r)::text") + filterColumns(filters, statement) + QStringLiteral(" FROM ")
              + rowFromJson(table, QStringLiteral("k")) + QStringLiteral(" JOIN ") + name + QStringLiteral(" r ON ")
              + keyMatch(table, QStringLiteral("r"), QStringLiteral("k"));
    } else {
        statement.params.append(compactJson(change.record));
        sql = QStringLiteral("SELECT NULL::text") + filterColumns(filters, statement) + QStringLiteral(" FROM ") + rowFromJson(table, QStringLiteral("r"))
              + QStringLiteral(" WHERE EXISTS (SELECT 1 FROM ") + name + QStringLiteral(" v WHERE ")
              + keyMatch(table, QStringLiteral("v"), QStringLiteral("r")) + u')';
    }
    statement.sql = sql.toUtf8();
    return statement;
}

PgStatement filterCheckStatement(const TableInfo &table, const ChangeFilter &filter)
{
    TableChange probe;
    probe.type = QStringLiteral("DELETE");
    return changeCheckStatement(table, probe, {filter});
}

QJsonObject changePayload(const TableInfo &table, const TableChange &change, const QJsonObject &record, const QList<int> &ids)
{
    QJsonArray idArray;
    for (const int id : ids)
        idArray.append(id);
    QJsonObject data{
        {QStringLiteral("schema"), change.schema},
        {QStringLiteral("table"), change.table},
        {QStringLiteral("type"), change.type},
        {QStringLiteral("commit_timestamp"), change.commitTimestamp},
        {QStringLiteral("columns"), table.columnsJson()},
        {QStringLiteral("errors"), QJsonValue::Null},
    };
    // INSERT carries the new row, DELETE the old key, UPDATE both.
    if (change.type != QStringLiteral("DELETE"))
        data.insert(QStringLiteral("record"), record);
    if (change.type != QStringLiteral("INSERT"))
        data.insert(QStringLiteral("old_record"), change.oldRecord);
    return QJsonObject{{QStringLiteral("ids"), idArray}, {QStringLiteral("data"), data}};
}

} // namespace korvan::gateway::realtime

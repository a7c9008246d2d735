#include "realtime/table_change.h"

#include "db/sql_identifier.h"

#include <QJsonDocument>

#include <algorithm>

namespace korvan::gateway::realtime {

namespace {

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray sqlOperator(FilterOperator op)
{
    switch (op) {
    case FilterOperator::Eq:
        return "=";
    case FilterOperator::Neq:
        return "<>";
    case FilterOperator::Lt:
        return "<";
    case FilterOperator::Lte:
        return "<=";
    case FilterOperator::Gt:
        return ">";
    case FilterOperator::Gte:
        return ">=";
    case FilterOperator::In:
        return "= ANY";
    }
    return {};
}

QByteArray qualifiedName(const TableInfo &table)
{
    return quoteIdentifier(table.schema) + '.' + quoteIdentifier(table.name);
}

// The changed row as a value of the table's own row type, so that every comparison casts as the column does.
QByteArray rowFromJson(const TableInfo &table, const QByteArray &alias)
{
    return "jsonb_populate_record(NULL::" + qualifiedName(table) + ", $1::jsonb) " + alias;
}

QByteArray keyMatch(const TableInfo &table, const QByteArray &left, const QByteArray &right)
{
    QByteArrayList terms;
    for (const QString &column : table.primaryKey)
        terms << left + '.' + quoteIdentifier(column) + " = " + right + '.' + quoteIdentifier(column);
    return terms.join(" AND ");
}

// The policies decide on the stored row v, but the subscriber is sent the change's row r: they decide for r too
// only where the columns they look at are alike. Compared as text, which every type has and which is the same
// only for the same value, and null-safe, as a rule may look at an empty column.
QByteArray ruleColumnsMatch(const TableInfo &table)
{
    QByteArray terms;
    for (const QString &column : table.ruleColumns) {
        const QByteArray quoted = quoteIdentifier(column);
        terms += " AND v." + quoted + "::text IS NOT DISTINCT FROM r." + quoted + "::text";
    }
    return terms;
}

// Appends the filter tests on alias r, binding their values after the parameters already in the statement.
QByteArray filterColumns(const QList<ChangeFilter> &filters, PgStatement &statement)
{
    QByteArray columns;
    for (const ChangeFilter &filter : filters) {
        statement.params.append(filter.value.toUtf8());
        columns += ", (r." + quoteIdentifier(filter.column) + ' ' + sqlOperator(filter.op) + "($" +
                   QByteArray::number(statement.params.size()) + "))";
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

PgStatement changeCheckStatement(const TableInfo &table, const TableChange &change, const QList<ChangeFilter> &filters)
{
    // Parameter $1 is the row (or key) as JSON; the filter values follow it.
    PgStatement statement;
    const QByteArray name = qualifiedName(table);
    if (change.type == QStringLiteral("DELETE")) {
        // A delete is not checked against the subscriber's policies: it only ever reveals the key.
        statement.params.append(compactJson(change.oldRecord));
        statement.sql = "SELECT NULL::text" + filterColumns(filters, statement) + " FROM " + rowFromJson(table, "r");
    } else if (change.truncated) {
        statement.params.append(compactJson(change.key));
        statement.sql = "SELECT to_jsonb(r)::text" + filterColumns(filters, statement) + " FROM " +
                        rowFromJson(table, "k") + " JOIN " + name + " r ON " + keyMatch(table, "r", "k");
    } else {
        statement.params.append(compactJson(change.record));
        statement.sql = "SELECT NULL::text" + filterColumns(filters, statement) + " FROM " + rowFromJson(table, "r") +
                        " WHERE EXISTS (SELECT 1 FROM " + name + " v WHERE " + keyMatch(table, "v", "r") +
                        ruleColumnsMatch(table) + ')';
    }
    // Without filters the text depends only on the table and the kind of change, so each connection parses it once
    // for every subscriber after; filters are the clients' own, and their texts are not kept on the connections.
    statement.reusable = filters.isEmpty();
    return statement;
}

PgStatement filterCheckStatement(const TableInfo &table, const ChangeFilter &filter)
{
    TableChange probe;
    probe.type = QStringLiteral("DELETE");
    return changeCheckStatement(table, probe, {filter});
}

QJsonObject changeData(const TableInfo &table, const TableChange &change, const QJsonObject &record)
{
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
    return data;
}

QByteArray changePayloadText(const QByteArray &dataText, const QList<int> &ids)
{
    QByteArray text;
    text.reserve(dataText.size() + 24 + 12 * ids.size());
    text += "{\"ids\":[";
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += ',';
        text += QByteArray::number(ids[i]);
    }
    text += "],\"data\":" + dataText + '}';
    return text;
}

} // namespace korvan::gateway::realtime

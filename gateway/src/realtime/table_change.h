#pragma once

#include "db/pg_result.h"
#include "realtime/channel_config.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvan::gateway::realtime {

struct TableColumn
{
    QString name;
    QString type; // pg_type.typname: int8, text, uuid, timestamptz, _text ...

    bool operator==(const TableColumn &) const = default;
};

// What the catalog says about a published table; identifiers in SQL come only from here.
struct TableInfo
{
    QString schema;
    QString name;
    QList<TableColumn> columns;
    QStringList primaryKey;
    // The columns the table's reading rules look at: a row shows to a subscriber as it was in a change only when
    // these still hold the change's values.
    QStringList ruleColumns;

    bool operator==(const TableInfo &) const = default;

    [[nodiscard]] bool hasColumn(const QString &column) const;
    [[nodiscard]] QJsonArray columnsJson() const;
};

// One row change as the database announced it on the notification channel.
struct TableChange
{
    QString schema;
    QString table;
    QString type; // INSERT, UPDATE or DELETE
    QString commitTimestamp;
    QJsonObject key;        // primary key of the row to read (new row; old row for DELETE)
    QJsonObject record;     // empty when truncated or DELETE
    QJsonObject oldRecord;  // primary key of the old row, UPDATE and DELETE
    bool truncated = false; // too large for a notification: the record must be read

    bool operator==(const TableChange &) const = default;
};

[[nodiscard]] std::optional<TableChange> parseTableChange(const QByteArray &payload);

// One statement, run under a subscriber's identity, that answers in a single row (or none when the subscriber may
// not see the row): column 0 the stored row as JSON when it had to be read, then one boolean per filter. A
// filter on a column the change does not carry compares NULL and so never matches. An INSERT or UPDATE also
// answers nothing unless the stored row still holds the change's values of the table's rule columns.
[[nodiscard]] PgStatement changeCheckStatement(const TableInfo &table, const TableChange &change,
                                               const QList<ChangeFilter> &filters);

// The statement that tells whether a filter's value fits its column, run when a channel subscribes.
[[nodiscard]] PgStatement filterCheckStatement(const TableInfo &table, const ChangeFilter &filter);

// The change as a postgres_changes push carries it, the same for every channel that hears of it.
[[nodiscard]] QJsonObject changeData(const TableInfo &table, const TableChange &change, const QJsonObject &record);
// The postgres_changes push payload for one channel, as compact JSON: the ids of its bindings that match, and the
// change's data written once (compact JSON of changeData) for all channels.
[[nodiscard]] QByteArray changePayloadText(const QByteArray &dataText, const QList<int> &ids);

} // namespace korvan::gateway::realtime

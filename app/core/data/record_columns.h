#pragma once

#include "core/data/row_reader.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <concepts>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace korvan {

// One column of a record's table: how its value comes out of a row and goes back into one. A record
// lists its columns once, in `static const Columns<Record> &columns()`, and reading, writing, patches
// and copies follow from that list (see record.h).
template<typename Record>
struct Column
{
    enum class Kind {
        key,      // the id: written when the record has one, never part of a patch
        data,     // read and written
        readOnly, // derived by the backend or embedded from other tables: read only
    };

    QString key;
    Kind kind = Kind::data;
    std::function<void(Record &, const QJsonObject &)> read;
    // None leaves the key out of the written row.
    std::function<std::optional<QJsonValue>(const Record &)> write;
};

template<typename Record>
using Columns = std::vector<Column<Record>>;

// A record: a plain struct that lists its table's columns once.
template<typename Record>
concept TableRecord = requires
{
    {
        Record::columns()
        } -> std::convertible_to<const Columns<Record> &>;
};

// Reads every column; a required one missing or any value of the wrong type is a RecordFormatError.
template<TableRecord Record>
[[nodiscard]] Record readRecord(const QJsonObject &row)
{
    Record record;
    for (const Column<Record> &column : Record::columns())
        column.read(record, row);
    return record;
}

// The kinds of column, each built on a row reader. The record type follows from the member pointer.
namespace column {

namespace detail {

template<typename Record, typename Value, typename Read, typename Write>
Column<Record> make(QString key, Value Record::*member, Read read, Write write)
{
    return {key, Column<Record>::Kind::data,
            [key, member, read](Record &record, const QJsonObject &row) { record.*member = read(row, key); },
            [member, write](const Record &record) -> std::optional<QJsonValue> { return write(record.*member); }};
}

} // namespace detail

namespace detail {

template<typename Record, typename Read>
Column<Record> idColumn(std::optional<QString> Record::*member, Read read)
{
    Column<Record> column =
        make(QStringLiteral("id"), member, read, [](const std::optional<QString> &value) -> std::optional<QJsonValue> {
            if (!value || value->trimmed().isEmpty())
                return std::nullopt;
            return QJsonValue(*value);
        });
    column.kind = Column<Record>::Kind::key;
    return column;
}

} // namespace detail

// The id, written only when present and not blank. A record read without one has none.
template<typename Record>
Column<Record> id(std::optional<QString> Record::*member)
{
    return detail::idColumn(member, &row::optionalText);
}

// The same for a record that is always read from a stored row: a row without an id fails the read.
template<typename Record>
Column<Record> requiredId(std::optional<QString> Record::*member)
{
    return detail::idColumn(
        member, [](const QJsonObject &row, const QString &key) { return std::optional(row::requiredText(row, key)); });
}

// Absent, null or not a text fails the read.
template<typename Record>
Column<Record> requiredText(QString key, QString Record::*member)
{
    return detail::make(std::move(key), member, &row::requiredText,
                        [](const QString &value) { return std::optional<QJsonValue>(value); });
}

// The same, kept in an optional member for a record that may also exist before it is stored.
template<typename Record>
Column<Record> requiredText(QString key, std::optional<QString> Record::*member)
{
    return detail::make(
        std::move(key), member,
        [](const QJsonObject &row, const QString &k) { return std::optional(row::requiredText(row, k)); },
        [](const std::optional<QString> &value) { return std::optional(row::nullable(value)); });
}

// A size or count that must never stop a read: a decimal text counts, anything unparsable is 0.
template<typename Record>
Column<Record> integerOrZero(QString key, qint64 Record::*member)
{
    return detail::make(std::move(key), member, &row::integerOrZero,
                        [](qint64 value) { return std::optional<QJsonValue>(value); });
}

// Absent, null or not a whole number fails the read.
template<typename Record>
Column<Record> requiredInteger(QString key, qint64 Record::*member)
{
    return detail::make(std::move(key), member, &row::requiredInteger,
                        [](qint64 value) { return std::optional<QJsonValue>(value); });
}

// Absent or null reads as the fallback.
template<typename Record>
Column<Record> text(QString key, QString Record::*member, QString fallback = {})
{
    return detail::make(
        std::move(key), member,
        [fallback](const QJsonObject &row, const QString &k) { return row::textOr(row, k, fallback); },
        [](const QString &value) { return std::optional<QJsonValue>(value); });
}

// Absent or null reads as the fallback (none unless given); none is written as null.
template<typename Record>
Column<Record> optionalText(QString key, std::optional<QString> Record::*member,
                            std::optional<QString> fallback = std::nullopt)
{
    return detail::make(
        std::move(key), member,
        [fallback](const QJsonObject &row, const QString &k) {
            auto value = row::optionalText(row, k);
            return value ? value : fallback;
        },
        [](const std::optional<QString> &value) { return std::optional(row::nullable(value)); });
}

template<typename Record>
Column<Record> flag(QString key, bool Record::*member, bool fallback)
{
    return detail::make(
        std::move(key), member,
        [fallback](const QJsonObject &row, const QString &k) { return row::flagOr(row, k, fallback); },
        [](bool value) { return std::optional<QJsonValue>(value); });
}

// None is written as null.
template<typename Record>
Column<Record> optionalReal(QString key, std::optional<double> Record::*member)
{
    return detail::make(std::move(key), member, &row::optionalReal,
                        [](const std::optional<double> &value) { return std::optional(row::nullable(value)); });
}

// An unparsable text reads as none rather than failing; read only, the backend sets such stamps.
template<typename Record>
Column<Record> dateTime(QString key, std::optional<QDateTime> Record::*member)
{
    Column<Record> column = detail::make(std::move(key), member, &row::lenientDateTime,
                                         [](const std::optional<QDateTime> &) { return std::optional<QJsonValue>(); });
    column.kind = Column<Record>::Kind::readOnly;
    return column;
}

// A stamp the backend sets, read only; a text that is not a date-time fails the read.
template<typename Record>
Column<Record> strictDateTime(QString key, std::optional<QDateTime> Record::*member)
{
    Column<Record> column = detail::make(std::move(key), member, &row::strictDateTime,
                                         [](const std::optional<QDateTime> &) { return std::optional<QJsonValue>(); });
    column.kind = Column<Record>::Kind::readOnly;
    return column;
}

// An instant the program itself sets: written as its UTC text with the "Z" designator, read back in
// local time (an unparsable text reads as none); none is written as null.
template<typename Record>
Column<Record> instant(QString key, std::optional<QDateTime> Record::*member)
{
    return detail::make(
        std::move(key), member,
        [](const QJsonObject &row, const QString &k) -> std::optional<QDateTime> {
            const auto value = row::lenientDateTime(row, k);
            return value ? std::optional(value->toLocalTime()) : std::nullopt;
        },
        [](const std::optional<QDateTime> &value) {
            return std::optional(value ? QJsonValue(value->toUTC().toString(Qt::ISODateWithMs))
                                       : QJsonValue(QJsonValue::Null));
        });
}

// A stamp the backend sets, read only and shown in local time; a text that is not a date-time fails the read.
template<typename Record>
Column<Record> localStamp(QString key, std::optional<QDateTime> Record::*member)
{
    Column<Record> column = detail::make(
        std::move(key), member,
        [](const QJsonObject &row, const QString &k) -> std::optional<QDateTime> {
            const auto value = row::strictDateTime(row, k);
            return value ? std::optional(value->toLocalTime()) : std::nullopt;
        },
        [](const std::optional<QDateTime> &) { return std::optional<QJsonValue>(); });
    column.kind = Column<Record>::Kind::readOnly;
    return column;
}

template<typename Record>
Column<Record> textList(QString key, QStringList Record::*member)
{
    return detail::make(std::move(key), member, &row::textList, [](const QStringList &value) {
        return std::optional<QJsonValue>(QJsonArray::fromStringList(value));
    });
}

// An enumeration stored as its member's name; fromText decides what an unknown or absent text gives.
template<typename Record, typename Enum>
Column<Record> enumeration(QString key, Enum Record::*member, Enum (*fromText)(const std::optional<QString> &),
                           QString (*name)(Enum))
{
    return detail::make(
        std::move(key), member,
        [fromText](const QJsonObject &row, const QString &k) { return fromText(row::optionalText(row, k)); },
        [name](Enum value) { return std::optional<QJsonValue>(name(value)); });
}

// An enumeration that may be unset: fromText gives none for an absent or unknown text; none is written as null.
template<typename Record, typename Enum>
Column<Record> optionalEnumeration(QString key, std::optional<Enum> Record::*member,
                                   std::optional<Enum> (*fromText)(const std::optional<QString> &),
                                   QString (*name)(Enum))
{
    return detail::make(
        std::move(key), member,
        [fromText](const QJsonObject &row, const QString &k) { return fromText(row::optionalText(row, k)); },
        [name](const std::optional<Enum> &value) {
            return std::optional(value ? QJsonValue(name(*value)) : QJsonValue(QJsonValue::Null));
        });
}

// An array of member names; a text that names no member is dropped.
template<typename Record, typename Enum>
Column<Record> enumerationList(QString key, QList<Enum> Record::*member,
                               std::optional<Enum> (*fromText)(const std::optional<QString> &), QString (*name)(Enum))
{
    return detail::make(
        std::move(key), member,
        [fromText](const QJsonObject &row, const QString &k) {
            QList<Enum> values;
            for (const QString &text : row::textList(row, k))
                if (const auto value = fromText(text))
                    values.append(*value);
            return values;
        },
        [name](const QList<Enum> &values) {
            QJsonArray names;
            for (const Enum value : values)
                names.append(name(value));
            return std::optional<QJsonValue>(names);
        });
}

// Embedded link rows, each holding its record under inner (null entries skipped); read only.
template<typename Record, typename Inner>
Column<Record> linked(QString key, QString inner, std::vector<Inner> Record::*member)
{
    Column<Record> column = detail::make(
        std::move(key), member,
        [inner](const QJsonObject &row, const QString &k) {
            std::vector<Inner> records;
            for (const QJsonValue entry : row::optionalArray(row, k).value_or(QJsonArray())) {
                const QJsonValue record = entry.toObject().value(inner);
                if (record.isObject())
                    records.push_back(readRecord<Inner>(record.toObject()));
            }
            return records;
        },
        [](const std::vector<Inner> &) { return std::optional<QJsonValue>(); });
    column.kind = Column<Record>::Kind::readOnly;
    return column;
}

// Embedded rows read straight as records; none when the row was read without them. Read only.
template<typename Record, typename Inner>
Column<Record> embedded(QString key, std::optional<QList<Inner>> Record::*member)
{
    Column<Record> column = detail::make(
        std::move(key), member,
        [](const QJsonObject &row, const QString &k) -> std::optional<QList<Inner>> {
            const auto rows = row::optionalArray(row, k);
            if (!rows)
                return std::nullopt;
            QList<Inner> records;
            for (const QJsonValue entry : *rows)
                records.append(readRecord<Inner>(entry.toObject()));
            return records;
        },
        [](const std::optional<QList<Inner>> &) { return std::optional<QJsonValue>(); });
    column.kind = Column<Record>::Kind::readOnly;
    return column;
}

// Embedded rows read straight as records; an empty list when the row was read without them. Read only.
template<typename Record, typename Inner>
Column<Record> embeddedRows(QString key, QList<Inner> Record::*member)
{
    Column<Record> column = detail::make(
        std::move(key), member,
        [](const QJsonObject &row, const QString &k) {
            QList<Inner> records;
            for (const QJsonValue entry : row::optionalArray(row, k).value_or(QJsonArray()))
                records.append(readRecord<Inner>(entry.toObject()));
            return records;
        },
        [](const QList<Inner> &) { return std::optional<QJsonValue>(); });
    column.kind = Column<Record>::Kind::readOnly;
    return column;
}

// One embedded row read as a record; none when absent or null. Read only.
template<typename Record, typename Inner>
Column<Record> embeddedOne(QString key, std::optional<Inner> Record::*member)
{
    Column<Record> column = detail::make(
        std::move(key), member,
        [](const QJsonObject &row, const QString &k) -> std::optional<Inner> {
            const QJsonValue value = row.value(k);
            return value.isObject() ? std::optional(readRecord<Inner>(value.toObject())) : std::nullopt;
        },
        [](const std::optional<Inner> &) { return std::optional<QJsonValue>(); });
    column.kind = Column<Record>::Kind::readOnly;
    return column;
}

// A date-time held as the wall clock shows it (no zone): read as parsed, written without a zone
// designator, none written as null. A text that is not a date-time fails the read.
template<typename Record>
Column<Record> wallClockDateTime(QString key, std::optional<QDateTime> Record::*member)
{
    return detail::make(std::move(key), member, &row::strictDateTime, [](const std::optional<QDateTime> &value) {
        return std::optional(value ? QJsonValue(value->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")))
                                   : QJsonValue(QJsonValue::Null));
    });
}

// A count of pieces: a number truncated to a whole one, absent, null or below one read and written as one.
template<typename Record>
Column<Record> countOfAtLeastOne(QString key, int Record::*member)
{
    return detail::make(
        std::move(key), member,
        [](const QJsonObject &row, const QString &k) {
            const auto number = row::optionalReal(row, k);
            return number && *number >= 1 ? static_cast<int>(*number) : 1;
        },
        [](int value) { return std::optional<QJsonValue>(std::max(value, 1)); });
}

// The same column, read but never written: derived by the backend.
template<typename Record>
Column<Record> readOnly(Column<Record> column)
{
    column.kind = Column<Record>::Kind::readOnly;
    return column;
}

namespace detail {

// The same column, its written value passed through change.
template<typename Record, typename Change>
Column<Record> withWritten(Column<Record> column, Change change)
{
    column.write = [write = std::move(column.write), change](const Record &record) { return change(write(record)); };
    return column;
}

} // namespace detail

// The same column, its key left out of the written row instead of sent as null.
template<typename Record>
Column<Record> omittedWhenNull(Column<Record> column)
{
    return detail::withWritten(std::move(column), [](std::optional<QJsonValue> value) {
        return value && value->isNull() ? std::nullopt : value;
    });
}

// The same column, its key left out of the written row when null or an empty text.
template<typename Record>
Column<Record> omittedWhenEmpty(Column<Record> column)
{
    return detail::withWritten(std::move(column), [](std::optional<QJsonValue> value) {
        const bool empty = value && (value->isNull() || (value->isString() && value->toString().isEmpty()));
        return empty ? std::nullopt : value;
    });
}

// The same column, an empty text written as an explicit null, so that a cleared field is cleared in the row.
template<typename Record>
Column<Record> emptyWrittenAsNull(Column<Record> column)
{
    return detail::withWritten(std::move(column), [](std::optional<QJsonValue> value) {
        const bool empty = value && value->isString() && value->toString().isEmpty();
        return empty ? std::optional<QJsonValue>(QJsonValue::Null) : value;
    });
}

} // namespace column
} // namespace korvan

#pragma once

#include "core/data/record_columns.h"

#include <QJsonObject>

#include <optional>
#include <type_traits>
#include <utility>

namespace korvan {

// The row to insert or upsert: the id when present and every written column, never the read-only ones.
template<TableRecord Record>
[[nodiscard]] QJsonObject writeRecord(const Record &record)
{
    QJsonObject row;
    for (const Column<Record> &column : Record::columns()) {
        if (column.kind == Column<Record>::Kind::readOnly)
            continue;
        if (auto value = column.write(record))
            row.insert(column.key, *value);
    }
    return row;
}

// The written columns whose value differs between the two, for an update that sends only what
// changed; a column the new record leaves out but the old one wrote is cleared with null.
template<TableRecord Record>
[[nodiscard]] QJsonObject patchOf(const Record &before, const Record &after)
{
    QJsonObject patch;
    for (const Column<Record> &column : Record::columns()) {
        if (column.kind != Column<Record>::Kind::data)
            continue;
        const std::optional<QJsonValue> old = column.write(before);
        const std::optional<QJsonValue> now = column.write(after);
        if (old != now)
            patch.insert(column.key, now.value_or(QJsonValue(QJsonValue::Null)));
    }
    return patch;
}

namespace detail {

template<typename T>
struct IsOptional : std::false_type
{
};
template<typename T>
struct IsOptional<std::optional<T>> : std::true_type
{
};

// A none argument keeps the field, so a copy can never clear one; clearing is a plain assignment.
template<typename Field, typename Value>
void assignUnlessNone(Field &field, Value &&value)
{
    if constexpr (std::is_same_v<std::remove_cvref_t<Value>, std::nullopt_t>) {
        return;
    } else if constexpr (IsOptional<std::remove_cvref_t<Value>>::value) {
        if (value)
            field = *std::forward<Value>(value);
    } else {
        field = std::forward<Value>(value);
    }
}

} // namespace detail

// A copy with the given fields replaced: copyWith(store, &StoreModel::name, name, &StoreModel::city, city).
// Each value must fit its field; a none value (std::nullopt or an empty optional) keeps the field.
template<typename Record>
[[nodiscard]] Record copyWith(Record record)
{
    return record;
}

template<typename Record, typename Field, typename Value, typename... Rest>
requires std::is_same_v<std::remove_cvref_t<Value>, std::nullopt_t> || std::is_assignable_v<Field &, Value> ||
    (detail::IsOptional<std::remove_cvref_t<Value>>::value
         &&std::is_assignable_v<Field &, typename std::remove_cvref_t<Value>::value_type>) [[nodiscard]] Record
    copyWith(Record record, Field Record::*member, Value &&value, Rest &&...rest)
{
    detail::assignUnlessNone(record.*member, std::forward<Value>(value));
    return copyWith(std::move(record), std::forward<Rest>(rest)...);
}

} // namespace korvan

#pragma once

#include "core/data/record_columns.h"
#include "core/utils/string_extensions.h"

namespace korvan::column {

// A catalogue name: read title-cased, written trimmed and in lower case, so that a brand typed in any
// case is one brand and every list sorts alike. Absent or null reads as empty.
template<typename Record>
Column<Record> catalogueName(QString key, QString Record::*member)
{
    return detail::make(
        std::move(key), member,
        [](const QJsonObject &row, const QString &k) { return myFormat(row::textOr(row, k, QString())); },
        [](const QString &value) { return std::optional<QJsonValue>(value.toLower().trimmed()); });
}

// The name the backend composes from others: required, read title-cased, never written.
template<typename Record>
Column<Record> composedName(QString key, QString Record::*member)
{
    return readOnly(detail::make(
        std::move(key), member,
        [](const QJsonObject &row, const QString &k) { return myFormat(row::requiredText(row, k)); },
        [](const QString &) { return std::optional<QJsonValue>(); }));
}

} // namespace korvan::column

#pragma once

#include "public_schema.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvan::testing {

// One item of a REST select text: "*", a column, or an embedded relation with a select of its own.
struct SelectItem
{
    QString name;      // the column or the embedded table; "*" for every column
    QString alias;     // "alias:name"
    QStringList hints; // after "!": the key's constraint or column, or a join kind ("inner", "left")
    bool embed = false;
    QList<SelectItem> children;

    // The key the item has in a returned row.
    [[nodiscard]] QString key() const { return alias.isEmpty() ? name : alias; }
};

// Throws std::invalid_argument on unbalanced brackets or an empty item.
[[nodiscard]] QList<SelectItem> parseSelect(const QString &text);

// The keys a row read from the table with the select carries.
[[nodiscard]] QStringList returnedKeys(const PublicSchema &schema, const QString &table,
                                       const QList<SelectItem> &select);

// A row the select could hand back, made from the catalogue's types: with every column holding a value and
// every embed present, or with every nullable column null, every optional embed null and every list empty.
// Throws std::invalid_argument for a column the table lacks or an embed no single key resolves.
enum class Filled { everything, leastPossible };
[[nodiscard]] QJsonObject sampleRow(const PublicSchema &schema, const QString &table, const QList<SelectItem> &select,
                                    Filled filled);

// Whether the written value can go into the column as the gateway stores JSON (a text for texts, uuids and
// times, one of the listed texts where a check lists them, a whole number for integers, an array of fitting
// elements for arrays, null only where allowed).
[[nodiscard]] bool fitsColumn(const QJsonValue &value, const SchemaColumn &column);

} // namespace korvan::testing

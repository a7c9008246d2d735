/*
 * Parses the select text of a REST read and works out, from a catalogue of tables, columns and
 * foreign keys, what a returned row looks like. parseSelect splits the text at its outer commas
 * and recurses into the brackets of each embed. returnedKeys and sampleRow then walk the parsed
 * items, and sampleRow resolves each embed to exactly one foreign key before it recurses into the
 * related table. fitsColumn goes the other way and judges a JSON value against a column. No state
 * is kept between calls; parseSelect and sampleRow throw std::invalid_argument for what they
 * cannot resolve.
 */
#include "select_shape.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

namespace korvan::testing {

namespace {

using namespace Qt::Literals::StringLiterals;

// Never returns, so code after a failed check may rely on the condition, as sampleRow does when it
// dereferences a column it has just tested for null.
[[noreturn]] void refuse(const QString &why)
{
    throw std::invalid_argument(why.toStdString());
}

// The items of a select text, split at the commas outside brackets.
QStringList topLevelItems(const QString &text)
{
    QStringList items;
    // Counts the open brackets, so "id,stores(id,name)" gives the two items "id" and
    // "stores(id,name)".
    int depth = 0;
    QString current;
    for (const QChar c : text) {
        if (c == u'(')
            ++depth;
        // Checked at each closing bracket, because a text such as ")(" comes out at zero in the
        // end and would pass the check after the loop.
        if (c == u')' && --depth < 0)
            refuse(u"unbalanced brackets in "_s + text);
        if (c == u',' && depth == 0) {
            items.append(current.trimmed());
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (depth != 0)
        refuse(u"unbalanced brackets in "_s + text);
    // The last item has no comma after it. An empty text or a trailing comma therefore yields an
    // empty item, which parseItem refuses.
    items.append(current.trimmed());
    return items;
}

// Takes the item apart from the outside in. "shop:stores!inner(id)" first gives up its children
// "id", then the alias "shop", then the name "stores" with the hint "inner".
SelectItem parseItem(const QString &text)
{
    if (text.isEmpty())
        refuse(u"an empty select item"_s);
    SelectItem item;
    QString head = text;
    const qsizetype open = text.indexOf(u'(');
    if (open >= 0) {
        if (!text.endsWith(u')'))
            refuse(u"text after an embed: "_s + text);
        item.embed = true;
        // Cuts off both brackets: "stores(id)" has 10 characters with the bracket at 6, so 2
        // characters are taken from position 7. Empty brackets are refused, since their text is an
        // empty item.
        item.children = parseSelect(text.mid(open + 1, text.size() - open - 2));
        head = text.left(open);
    }
    // The cast has to go before the alias is looked for, because its first colon would be taken
    // for the alias mark: "total::text" would get the alias "total".
    head = head.section(u"::"_s, 0, 0);
    const qsizetype colon = head.indexOf(u':');
    if (colon >= 0) {
        item.alias = head.left(colon).trimmed();
        head = head.mid(colon + 1);
    }
    QStringList parts = head.split(u'!');
    item.name = parts.takeFirst().trimmed();
    for (const QString &hint : parts)
        item.hints.append(hint.trimmed());
    return item;
}

// These follow "!" just as key hints do, but say nothing about which key is meant, so relationOf
// passes over them.
const QStringList kJoinKinds{u"inner"_s, u"left"_s};

// The table an embed reads and whether it hands back a list (the other table's keys name this one) or one
// row (this table's key names the other), and, for one row, whether the key may be empty.
struct Relation
{
    QString table;
    bool many = false;
    bool optional = false;
};

// Collects the keys between the two tables in both directions and insists on exactly one. If two
// columns of a table point at the same target, the embed is refused until a hint names one of the
// keys or its column.
Relation relationOf(const PublicSchema &schema, const QString &from, const SelectItem &item)
{
    // Each hint other than a join kind must name this key or its column; without such hints every
    // key passes.
    const auto named = [&item](const ForeignKey &key, const QString &column) {
        for (const QString &hint : item.hints)
            if (!kJoinKinds.contains(hint) && hint != key.name && hint != column)
                return false;
        return true;
    };
    QList<Relation> found;
    for (const ForeignKey &key : schema.foreignKeys) {
        // The key lies in the table being read, so the embed is one row, and it may be missing
        // when the key column is nullable.
        if (key.table == from && key.target == item.name && named(key, key.column))
            found.append({item.name, false, schema.column(from, key.column)->nullable});
        if (key.table == item.name && key.target == from && named(key, key.column))
            found.append({item.name, true, false});
    }
    if (found.size() != 1)
        refuse(u"%1 keys join %2 to the embed %3"_s.arg(found.size()).arg(from, item.name));
    return found.front();
}

// An array gets one element at its fullest and none at its least; the element is sampled by its
// own type.
QJsonValue sampleValue(const QString &type, const QString &element, Filled filled)
{
    if (type == u"ARRAY"_s) {
        return filled == Filled::leastPossible ? QJsonArray()
                                               : QJsonArray{sampleValue(element, QString(), Filled::everything)};
    }
    if (type == u"uuid"_s)
        return u"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"_s;
    if (type == u"boolean"_s)
        return true;
    if (type == u"integer"_s || type == u"bigint"_s || type == u"smallint"_s)
        return 1;
    if (type == u"double precision"_s || type == u"numeric"_s || type == u"real"_s)
        return 1.5;
    if (type == u"timestamp with time zone"_s)
        return u"2026-01-02T03:04:05.678+00:00"_s;
    if (type == u"timestamp without time zone"_s)
        return u"2026-01-02T03:04:05.678"_s;
    if (type == u"date"_s)
        return u"2026-01-02"_s;
    if (type == u"json"_s || type == u"jsonb"_s)
        return QJsonObject();
    // Text types end here, as does any type not tested above.
    return u"x"_s;
}

// Types whose values a JSON string may carry. A column type outside this list accepts no string in
// fitsColumn.
const QStringList kTextual{
    u"text"_s, u"character varying"_s,     u"uuid"_s, u"timestamp with time zone"_s, u"timestamp without time zone"_s,
    u"date"_s, u"time without time zone"_s};
const QStringList kWhole{u"integer"_s, u"bigint"_s, u"smallint"_s};
const QStringList kReal{u"double precision"_s, u"numeric"_s, u"real"_s};

} // namespace

QList<SelectItem> parseSelect(const QString &text)
{
    QList<SelectItem> items;
    for (const QString &item : topLevelItems(text))
        items.append(parseItem(item));
    return items;
}

// Embeds count as one key, and their children are not opened. For "*" the catalogue's columns are
// listed, which for an unknown table means no keys and no error.
QStringList returnedKeys(const PublicSchema &schema, const QString &table, const QList<SelectItem> &select)
{
    QStringList keys;
    for (const SelectItem &item : select) {
        if (item.name == u"*"_s) {
            for (const SchemaColumn &column : schema.tables.value(table))
                keys.append(column.name);
        } else {
            keys.append(item.key());
        }
    }
    return keys;
}

QJsonObject sampleRow(const PublicSchema &schema, const QString &table, const QList<SelectItem> &select, Filled filled)
{
    // Tested up front, since "*" on an unknown table would otherwise quietly give an empty row.
    if (!schema.tables.contains(table))
        refuse(u"no table "_s + table);
    QJsonObject row;
    const auto valueOf = [filled](const SchemaColumn &column) {
        // Null wins over the list of allowed texts. A column that must hold a value takes the
        // first allowed text, because a general sample such as "x" would not be on the list.
        if (filled == Filled::leastPossible && column.nullable)
            return QJsonValue(QJsonValue::Null);
        return column.allowed.isEmpty() ? sampleValue(column.type, column.element, filled)
                                        : QJsonValue(column.allowed.front());
    };
    for (const SelectItem &item : select) {
        if (item.name == u"*"_s) {
            for (const SchemaColumn &column : schema.tables.value(table))
                row.insert(column.name, valueOf(column));
        } else if (!item.embed) {
            const SchemaColumn *column = schema.column(table, item.name);
            if (!column)
                refuse(u"%1 has no column %2"_s.arg(table, item.name));
            row.insert(item.key(), valueOf(*column));
        } else {
            const Relation relation = relationOf(schema, table, item);
            // Built even when the embed ends up null or empty, so a wrong column inside it is
            // still refused.
            const QJsonObject inner = sampleRow(schema, relation.table, item.children, filled);
            // An inner join drops rows without a partner, so an embed with that hint stays filled
            // even in the least possible row.
            const bool fewest = filled == Filled::leastPossible && !item.hints.contains(u"inner"_s);
            if (relation.many)
                row.insert(item.key(), fewest ? QJsonArray() : QJsonArray{inner});
            else
                row.insert(item.key(), fewest && relation.optional ? QJsonValue(QJsonValue::Null) : QJsonValue(inner));
        }
    }
    return row;
}

bool fitsColumn(const QJsonValue &value, const SchemaColumn &column)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return column.nullable;
    case QJsonValue::String:
        return kTextual.contains(column.type) &&
               (column.allowed.isEmpty() || column.allowed.contains(value.toString()));
    case QJsonValue::Bool:
        return column.type == u"boolean"_s;
    case QJsonValue::Double:
        // JSON has a single number type, so whole columns are told apart by value: 3.0 fits an
        // integer, 3.5 does not. The size of the number is not checked.
        return kReal.contains(column.type) ||
               (kWhole.contains(column.type) && std::trunc(value.toDouble()) == value.toDouble());
    case QJsonValue::Array:
        if (column.type != u"ARRAY"_s)
            return false;
        // Each element is judged as a column of the element type that allows no null, so a text
        // array takes ["a"] but not ["a", null]. An empty array fits, a nested one does not.
        for (const QJsonValue element : value.toArray())
            if (!fitsColumn(element, {column.name, column.element, QString(), false, {}}))
                return false;
        return true;
    case QJsonValue::Object:
        return column.type == u"json"_s || column.type == u"jsonb"_s;
    case QJsonValue::Undefined:
        return false;
    }
    return false;
}

} // namespace korvan::testing

#include "page_cursor.h"

#include "json_util.h"
#include "supabase/postgrest_encoding.h"

#include <algorithm>

namespace supabase::detail {

namespace {

const QString kOrder = QStringLiteral("order");
const QString kNull = QStringLiteral("null");
// The order's columns a select leaves out are asked under these names and taken off again.
const QString kAddedField = QStringLiteral("_page_key_%1");

// Splits at the commas outside brackets and double quotes.
QStringList topLevelItems(const QString &text)
{
    QStringList items;
    QString current;
    int depth = 0;
    bool inQuotes = false;
    for (const QChar c : text) {
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (!inQuotes && c == u'(')
            ++depth;
        else if (!inQuotes && c == u')')
            --depth;
        if (c == u',' && depth == 0 && !inQuotes) {
            items.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    items.append(current);
    return items;
}

// A column a filter can name as it is: no related table, JSON path or quoting.
bool isPlainColumn(const QString &name)
{
    return !name.isEmpty() && std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == u'(' || c == u')' || c == u'"' || c == u'>' || c == u',' || c == u':';
    });
}

// The root order's terms; nothing when one of them cannot be continued by a filter.
std::optional<QList<OrderKey>> orderKeys(const QueryBuilder::State &state)
{
    const auto order = std::find_if(state.params.cbegin(), state.params.cend(),
                                    [](const auto &param) { return param.first == kOrder; });
    if (order == state.params.cend())
        return std::nullopt;
    QList<OrderKey> keys;
    for (const QString &term : topLevelItems(order->second)) {
        QStringList parts = term.split(u'.');
        OrderKey key;
        key.column = parts.takeFirst();
        if (!isPlainColumn(key.column))
            return std::nullopt;
        std::optional<bool> nullsFirst;
        for (const QString &part : parts) {
            if (part == u"asc" || part == u"desc")
                key.ascending = part == u"asc";
            else if (part == u"nullsfirst" || part == u"nullslast")
                nullsFirst = part == u"nullsfirst";
            else
                return std::nullopt;
        }
        // Without a word of its own the database puts nulls where they sort as the largest values.
        key.nullsFirst = nullsFirst.value_or(!key.ascending);
        key.field = key.column;
        keys.append(key);
    }
    return keys;
}

// A value as filter text inside or(): text always quoted, so that no character of it reshapes the filter; a number
// in the text it came in, `numberText`.
std::optional<QString> filterValue(const QJsonValue &value, const QJsonValue &numberText)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return kNull;
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::String:
        return postgrest::quoted(value.toString());
    case QJsonValue::Double:
        return numberText.isString() ? std::optional(numberText.toString()) : std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<Place> placeOf(const QList<OrderKey> &keys, const QJsonObject &row, const QJsonObject &numberTexts)
{
    Place place;
    for (const OrderKey &key : keys) {
        const std::optional<QString> text = filterValue(row.value(key.field), numberTexts.value(key.field));
        if (!text)
            return std::nullopt;
        place.append(*text);
    }
    return place;
}

} // namespace

QString rowsAfter(const QList<OrderKey> &keys, const Place &place)
{
    QString after; // the rows after `place` by the keys from the current one on; empty: none
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        const OrderKey &key = keys[i];
        const QString &value = place[i];
        QStringList branches;
        QString equal;
        if (value == kNull) {
            if (key.nullsFirst)
                branches.append(key.column + QStringLiteral(".not.is.null"));
            equal = key.column + QStringLiteral(".is.null");
        } else {
            branches.append(key.column + (key.ascending ? QStringLiteral(".gt.") : QStringLiteral(".lt.")) + value);
            // The last key is never null, and saying so keeps the filter short.
            if (!key.nullsFirst && i + 1 < keys.size())
                branches.append(key.column + QStringLiteral(".is.null"));
            equal = key.column + QStringLiteral(".eq.") + value;
        }
        if (!after.isEmpty())
            branches.append(QStringLiteral("and(") + equal + QLatin1Char(',') + after + QLatin1Char(')'));
        after =
            branches.size() > 1 ? QStringLiteral("or(") + branches.join(u',') + QLatin1Char(')') : branches.value(0);
    }
    // The top level is the request's own or=(…).
    return after.startsWith(QLatin1String("or(")) ? after.mid(3, after.size() - 4) : after;
}

PageCursor::PageCursor(const QueryBuilder &read) : m_read(read)
{
    const std::optional<QList<OrderKey>> keys = orderKeys(read.state());
    if (!keys)
        return;
    m_keys = *keys;
    // PostgREST reads every column when no select is given.
    const QString select = read.state().columns.value_or(QStringLiteral("*"));
    const QStringList items = topLevelItems(select);
    if (items.contains(QStringLiteral("*")))
        return;
    QStringList added;
    for (OrderKey &key : m_keys) {
        if (items.contains(key.column))
            continue;
        key.field = kAddedField.arg(m_addedFields.size());
        m_addedFields.append(key.field);
        added.append(key.field + QLatin1Char(':') + key.column);
    }
    if (!added.isEmpty())
        m_read = read.select(select + QLatin1Char(',') + added.join(u','));
}

QueryBuilder PageCursor::firstPage(int pageSize) const
{
    const QueryBuilder page = m_read.limit(pageSize);
    return m_read.state().count == CountMethod::none ? page.count(CountMethod::exact) : page;
}

QList<std::optional<Place>> PageCursor::placesOf(const QJsonArray &rows, const QByteArray &sent) const
{
    QList<std::optional<Place>> places(rows.size());
    if (m_keys.isEmpty())
        return places;
    // Parsed once more only when a key holds a number, for the number's own text.
    const bool numbered = std::any_of(rows.cbegin(), rows.cend(), [this](const QJsonValue &row) {
        return std::any_of(m_keys.cbegin(), m_keys.cend(),
                           [&row](const OrderKey &key) { return row[key.field].isDouble(); });
    });
    const QJsonArray numberTexts =
        numbered ? parseJsonNumbersAsText(sent).value_or(QJsonValue()).toArray() : QJsonArray();
    for (qsizetype i = 0; i < rows.size(); ++i)
        places[i] = placeOf(m_keys, rows[i].toObject(), numberTexts[i].toObject());
    return places;
}

QueryBuilder PageCursor::pageAfter(const std::optional<Place> &last, qsizetype readSoFar, int pageSize) const
{
    if (last)
        return m_read.limit(pageSize).orFilter(rowsAfter(m_keys, *last));
    return m_read.range(int(readSoFar), int(readSoFar) + pageSize - 1);
}

QJsonArray PageCursor::asAsked(QJsonArray rows) const
{
    if (m_addedFields.isEmpty())
        return rows;
    for (auto row = rows.begin(); row != rows.end(); ++row) {
        QJsonObject object = row->toObject();
        for (const QString &field : m_addedFields)
            object.remove(field);
        *row = object;
    }
    return rows;
}

} // namespace supabase::detail

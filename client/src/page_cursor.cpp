#include "page_cursor.h"

#include "supabase/postgrest_encoding.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace supabase::detail {

namespace {

const QString kOrder = QStringLiteral("order");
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
// exactly as it came.
std::optional<QString> filterValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::String:
        return postgrest::quoted(value.toString());
    case QJsonValue::Double: {
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        const double real = value.toDouble();
        if (std::trunc(real) == real && std::abs(real) < 1e15)
            return QString::number(qint64(real));
        return QString::number(real, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> rowsAfter(const QList<OrderKey> &keys, const QJsonObject &row)
{
    QString after; // the rows after `row` by the keys from the current one on; empty: none
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        const OrderKey &key = keys[i];
        const QJsonValue value = row.value(key.field);
        if (value.isUndefined())
            return std::nullopt;
        QStringList branches;
        QString equal;
        if (value.isNull()) {
            if (key.nullsFirst)
                branches.append(key.column + QStringLiteral(".not.is.null"));
            equal = key.column + QStringLiteral(".is.null");
        } else {
            const std::optional<QString> text = filterValue(value);
            if (!text)
                return std::nullopt;
            branches.append(key.column + (key.ascending ? QStringLiteral(".gt.") : QStringLiteral(".lt.")) + *text);
            // The last key is never null, and saying so keeps the filter short.
            if (!key.nullsFirst && i + 1 < keys.size())
                branches.append(key.column + QStringLiteral(".is.null"));
            equal = key.column + QStringLiteral(".eq.") + *text;
        }
        if (!after.isEmpty())
            branches.append(QStringLiteral("and(") + equal + QLatin1Char(',') + after + QLatin1Char(')'));
        after =
            branches.size() > 1 ? QStringLiteral("or(") + branches.join(u',') + QLatin1Char(')') : branches.value(0);
    }
    if (after.isEmpty())
        return std::nullopt;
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

QueryBuilder PageCursor::pageAfter(const QJsonObject &last, qsizetype readSoFar, int pageSize) const
{
    if (!m_keys.isEmpty()) {
        if (const std::optional<QString> after = rowsAfter(m_keys, last))
            return m_read.limit(pageSize).orFilter(*after);
    }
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

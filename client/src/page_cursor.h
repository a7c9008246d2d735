#pragma once

#include "supabase/query_builder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace supabase::detail {

// One term of a read's order, as a later page continues it.
struct OrderKey
{
    QString column;
    bool ascending = true;
    bool nullsFirst = false;
    QString field; // the key the column's value has in the rows read
    bool operator==(const OrderKey &) const = default;
};

// Where a row stands in a read's order: each term's value as a filter writes it, a number in the very text the backend
// sent (a double would round one of more digits than it holds, and the next page would start elsewhere), text quoted,
// null as null. Two rows never share one, as the order ends in a key.
using Place = QStringList;

// How a whole read goes on from the rows it already has. Each page asks for the rows that come after the last one
// seen in the read's own order, which ends in the table's key: a filter, not an offset, so the backend neither sorts
// nor skips the rows before it, and a row written between two pages is neither read twice nor left out in the place
// of another. Written with the REST filter grammar alone, which a hosted backend answers as well.
// A read whose order no filter can continue (a related table's column, a JSON path, no order at all) is read on by
// offset instead.
class PageCursor final
{
public:
    explicit PageCursor(const QueryBuilder &read);

    // The read of the first page; it also asks how many rows the whole set holds, so that a set that fits in one
    // answer is read in one request.
    [[nodiscard]] QueryBuilder firstPage(int pageSize) const;
    // Where each of a page's rows stands in the read's order, from the rows and the page's JSON text as the backend
    // sent it; none for a read by offset, or for a row with a value no filter can write (a JSON object or list, or a
    // column the row lacks).
    [[nodiscard]] QList<std::optional<Place>> placesOf(const QJsonArray &rows, const QByteArray &sent) const;
    // The read of the page that follows `readSoFar` rows, the last of them at `last` (none: read on by offset).
    [[nodiscard]] QueryBuilder pageAfter(const std::optional<Place> &last, qsizetype readSoFar, int pageSize) const;
    // The rows as the read asked for them, without the order's columns the cursor added to its select.
    [[nodiscard]] QJsonArray asAsked(QJsonArray rows) const;

    [[nodiscard]] const QList<OrderKey> &keys() const { return m_keys; }

private:
    QueryBuilder m_read;
    QList<OrderKey> m_keys; // empty: read on by offset
    QStringList m_addedFields;
};

// The or() body of the rows that come after `place` in the order of `keys`, e.g. for "a.desc.nullsfirst,id.asc" and
// the place (a0, id0) "a.lt.a0,and(a.eq.a0,id.gt.id0)". The last key must be one no row leaves null.
[[nodiscard]] QString rowsAfter(const QList<OrderKey> &keys, const Place &place);

} // namespace supabase::detail

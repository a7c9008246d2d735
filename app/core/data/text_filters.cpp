/*
 * Builds pieces of PostgREST queries: filter text, "in" values and sort orders. The functions
 * share no state, and each result depends only on the arguments. Both name orders go through
 * byName(), so they differ only in direction.
 */
#include "core/data/text_filters.h"

#include <supabase/postgrest_encoding.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QString containsAnyOf(const QStringList &columns, const QString &text)
{
    QStringList conditions;
    for (const QString &column : columns)
        conditions.append(supabase::postgrest::condition(column, u"ilike"_s, u"*"_s + text + u"*"_s));
    // In an or() filter the comma separates alternatives, so a row passes when one column matches.
    // For two columns and the text "ros" this joins two conditions on *ros*; with no columns the
    // result is empty.
    return conditions.join(u',');
}

QVariantList asVariants(const QStringList &texts)
{
    QVariantList values;
    for (const QString &text : texts)
        values.append(text);
    return values;
}

supabase::OrderOptions newestFirst()
{
    supabase::OrderOptions order;
    order.ascending = false;
    return order;
}

namespace {

supabase::QueryBuilder byName(supabase::QueryBuilder query, bool ascending)
{
    supabase::OrderOptions order;
    order.ascending = ascending;
    return query.order(QStringLiteral("name"), order);
}

} // namespace

supabase::QueryBuilder alphabetical(supabase::QueryBuilder query)
{
    return byName(std::move(query), true);
}

supabase::QueryBuilder reverseAlphabetical(supabase::QueryBuilder query)
{
    return byName(std::move(query), false);
}

bool isUuidText(const QString &text)
{
    // Only the usual 8-4-4-4-12 form, without braces or anything around it.
    constexpr qsizetype kLength = 36;
    if (text.size() != kLength)
        return false;
    for (qsizetype i = 0; i < kLength; ++i) {
        const char16_t c = text.at(i).unicode();
        // Setting bit 0x20 turns A-F into a-f ('A' 0x41 becomes 0x61), so one range covers both
        // cases.
        const char16_t lower = c | 0x20;
        const bool hex = (c >= u'0' && c <= u'9') || (lower >= u'a' && lower <= u'f');
        if (i == 8 || i == 13 || i == 18 || i == 23 ? c != u'-' : !hex)
            return false;
    }
    return true;
}

QString quotedEquality(const QString &column, const QString &value)
{
    QString escaped = value;
    // Backslashes go first; otherwise those added before the quotes would be doubled. The value
    // a"b becomes a\"b.
    escaped.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s);
    return column + u".eq.\""_s + escaped + u'"';
}

QString instantText(const QDateTime &dateTime)
{
    // Qt writes the offset only for a date-time that carries one explicitly; a plain local time
    // would come out without it.
    return dateTime.toOffsetFromUtc(dateTime.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace korvan

/*
 * Builds small pieces of backend queries: filter text, value lists and an ordering.
 */
#include "core/data/search_filters.h"

#include <supabase/postgrest_encoding.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QString containingAny(const QStringList &columns, const QString &text)
{
    QStringList conditions;
    // For text "ros" each column is matched against *ros*, and commas join the conditions; no
    // columns gives an empty string.
    for (const QString &column : columns)
        conditions.append(supabase::postgrest::condition(column, u"ilike"_s, u"*"_s + text + u"*"_s));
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

} // namespace korvan

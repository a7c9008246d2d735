#include "core/data/text_filters.h"

#include <supabase/postgrest_encoding.h>

#include <QRegularExpression>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QString containsAnyOf(const QStringList &columns, const QString &text)
{
    QStringList conditions;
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

bool isUuidText(const QString &text)
{
    static const QRegularExpression uuid(
        u"\\A[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\z"_s);
    return uuid.match(text).hasMatch();
}

QString quotedEquality(const QString &column, const QString &value)
{
    QString escaped = value;
    escaped.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s);
    return column + u".eq.\""_s + escaped + u'"';
}

QString instantText(const QDateTime &dateTime)
{
    return dateTime.toOffsetFromUtc(dateTime.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace korvan

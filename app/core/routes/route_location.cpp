/*
 * Splits a location text into path, query and fragment, joins them again, and converts between
 * path patterns and concrete paths. Matching collects the segments that stand under ":" names into
 * a map, and filling puts such a map back into a pattern. The id rule then reads the map's "id"
 * entry from the route state.
 */
#include "core/routes/route_location.h"

#include <QStringList>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

RouteLocation RouteLocation::parse(const QString &location)
{
    RouteLocation parsed;
    QString rest = location;
    // The fragment is cut off before the query is looked for, so a "?" behind the "#" belongs to
    // the fragment: "/a#b?c" has the fragment "b?c" and no query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        parsed.fragment = rest.mid(hash + 1);
        rest.truncate(hash);
    }
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        parsed.query = rest.mid(question + 1);
        rest.truncate(question);
    }
    // A location such as "?x=1" has no path of its own and gets the root.
    parsed.path = rest.isEmpty() ? u"/"_s : rest;
    return parsed;
}

QString RouteLocation::toString() const
{
    // Empty parts lose their mark, so "/a?" comes back as "/a".
    QString text = path;
    if (!query.isEmpty())
        text += u'?' + query;
    if (!fragment.isEmpty())
        text += u'#' + fragment;
    return text;
}

std::optional<QHash<QString, QString>> matchRoutePath(const QString &pattern, const QString &path)
{
    // Without empty parts, leading, trailing and doubled slashes do not count: "/orders/" matches
    // "/orders".
    const QStringList wanted = pattern.split(u'/', Qt::SkipEmptyParts);
    const QStringList given = path.split(u'/', Qt::SkipEmptyParts);
    if (wanted.size() != given.size())
        return std::nullopt;
    QHash<QString, QString> parameters;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (wanted[i].startsWith(u':'))
            parameters.insert(wanted[i].mid(1), given[i]);
        else if (wanted[i] != given[i])
            return std::nullopt;
    }
    return parameters;
}

QString fillRoutePath(const QString &pattern, const QHash<QString, QString> &parameters)
{
    QStringList segments = pattern.split(u'/', Qt::SkipEmptyParts);
    for (QString &segment : segments) {
        if (segment.startsWith(u':'))
            segment = parameters.value(segment.mid(1));
    }
    return u"/"_s + segments.join(u'/');
}

std::optional<QString> resolveRouteId(const RouteState &state, const std::optional<QString> &recordId)
{
    // A missing id reads as "new", and then recordId is ignored even when it holds a value.
    const QString id = state.pathParameters.value(u"id"_s, u"new"_s);
    if (id.isEmpty() || id == u"new"_s)
        return std::nullopt;
    return recordId ? recordId : std::optional(id);
}

} // namespace korvan

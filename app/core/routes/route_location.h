#pragma once

#include <QHash>
#include <QString>
#include <QUrlQuery>

#include <any>
#include <optional>

namespace korvan {

// The one extra object a page may be given besides its parameters; each route says which type it
// reads, and any other type is the caller's mistake.
using RouteExtra = std::any;

// A location split into its parts: "/orders/form/abc?x=1#top".
struct RouteLocation
{
    QString path;
    QString query;
    QString fragment;

    [[nodiscard]] static RouteLocation parse(const QString &location);
    [[nodiscard]] QString toString() const;
    bool operator==(const RouteLocation &) const = default;
};

// What a page is built from: where it was opened and what the table matched.
struct RouteState
{
    RouteLocation location;
    QString name;            // empty when no route matched
    QString matchedLocation; // the path the table matched (the path itself)
    QString askedName;       // a route name asked for that the table does not have
    QHash<QString, QString> pathParameters;
    QUrlQuery queryParameters;
    RouteExtra extra;

    [[nodiscard]] QString pathParameter(const QString &key) const { return pathParameters.value(key); }
};

// Matches a path against a pattern of segments, those starting with ":" naming parameters.
[[nodiscard]] std::optional<QHash<QString, QString>> matchRoutePath(const QString &pattern, const QString &path);

// Fills a pattern's parameters; a parameter missing from the map stays empty.
[[nodiscard]] QString fillRoutePath(const QString &pattern, const QHash<QString, QString> &parameters);

// The id rule of the entity forms: "new" (or no id) is a record to create; otherwise the record's own
// id when the extra carries one, else the path's.
[[nodiscard]] std::optional<QString> resolveRouteId(const RouteState &state, const std::optional<QString> &recordId);

} // namespace korvan

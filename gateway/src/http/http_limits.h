#pragma once

#include <QList>
#include <QString>

#include <algorithm>

namespace korvan::gateway {

// True when the path is the route's prefix or lies below it; the prefix "/" takes every path.
[[nodiscard]] inline bool pathUnderPrefix(QStringView path, QStringView prefix)
{
    if (prefix == u"/" || path == prefix)
        return true;
    if (prefix.endsWith(u'/'))
        return path.startsWith(prefix);
    return path.startsWith(prefix) && path.size() > prefix.size() && path.at(prefix.size()) == u'/';
}

// A lower body limit for the requests of one route, whose calls are small by nature.
struct RouteBodyLimit
{
    QString prefix;
    qint64 maxBytes = 0;

    bool operator==(const RouteBodyLimit &) const = default;
};

// What one client may make the gateway hold or wait for; every field is a setting of the stack.
struct HttpLimits
{
    // The target carries the whole REST query, which the REST limits judge with a proper error; a line
    // longer than this is refused with 414 before that.
    qint64 maxRequestLineBytes = 2 * 1024 * 1024;
    qint64 maxHeaderBytes = 32 * 1024;      // header fields (and a chunked body's trailers), else 431
    qint64 maxBodyBytes = 50 * 1024 * 1024; // after removing a chunked coding
    int headerTimeoutMs = 10'000;           // from a head's first byte to its blank line
    int bodyTimeoutMs = 60'000;             // from the end of the head to the last byte of the body
    int idleTimeoutMs = 30'000;             // a kept-alive connection with nothing asked and nothing owed
    int maxConnectionsPerAddress = 512;
    qint64 maxWebSocketMessageBytes = 4 * 1024 * 1024;
    qint64 maxAuthBodyBytes = 64 * 1024; // under /auth/v1, whose calls carry a few short fields; else 413
    // Set by the routes as they are registered, from the limits above; not a setting of its own.
    QList<RouteBodyLimit> routeBodyLimits;

    // A request's body limit, judged from its path before any of the body is read: the lowest of maxBodyBytes
    // and the limits of the routes the path lies under.
    [[nodiscard]] qint64 maxBodyBytesFor(QStringView path) const
    {
        qint64 limit = maxBodyBytes;
        for (const RouteBodyLimit &route : routeBodyLimits) {
            if (pathUnderPrefix(path, route.prefix))
                limit = std::min(limit, route.maxBytes);
        }
        return limit;
    }

    bool operator==(const HttpLimits &) const = default;
};

} // namespace korvan::gateway

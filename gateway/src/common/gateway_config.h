#pragma once

#include "db/pg_pool.h"
#include "http/http_limits.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <limits>
#include <optional>

namespace korvan::gateway {

// What one REST request may ask for. Past any of these the request is refused before SQL is built: a query
// string is cheap to send and costly to plan and run. The defaults are far above what a real screen asks.
// maxRows alone refuses nothing: it is the page size a read gets at most, as on a hosted project.
struct RestLimits
{
    int filters = 1000;         // leaf conditions, all levels and logic trees together
    int bindParameters = 10000; // values the statement would carry (filter values, JSON keys, limits)
    int inListItems = 10000;    // items of one `in.(…)` or `(any)`/`(all)` list
    int jsonPathSteps = 16;     // `->`/`->>` steps after one column
    int embedDepth = 8;         // embeds inside embeds
    int selectItems = 1000;     // entries of `select`, embedded ones included
    // Rows of one read's answer (a table, a view or a function's rows; embedded lists and writes are not
    // cut): a read asking more, or no limit, gets this many, and reads on past them with offset or Range.
    // A hosted project's default; 0 leaves answers whole.
    int maxRows = 1000;

    bool operator==(const RestLimits &) const = default;
};

// Everything the gateway learns at start from the stack folder: ports and keys from stack.env, secrets from
// secrets.env (never logged). Missing secrets stop the start: nothing is built in.
struct GatewayConfig
{
    QString stackDir;
    QString webRoot;     // static files of the public phone pages
    QString storageRoot; // object bytes, one file per object id
    quint16 port = 0;
    // The port came from stack.env: taken by another program, the gateway takes the next free one and writes it
    // back there. One given in the environment (a gateway beside the stack's) is used as given or not at all.
    bool stackOwnsPort = true;
    quint16 pgPort = 0;
    QString publicUrl;     // SUPABASE_URL, the address clients use; links point here
    QByteArray anonKey;    // SUPABASE_PUBLISHABLE_KEY
    QByteArray serviceKey; // SUPABASE_SERVICE_KEY
    QByteArray jwtSecret;  // KORVAN_JWT_SECRET
    QByteArray dbPassword; // KORVAN_DB_PASSWORD
    // Database connections in all, shared out among the serving threads; 0 gives each thread
    // defaultPoolPerThread, so that every thread keeps several REST queries going beside its reserve.
    int poolSize = 0;
    int poolReserve = 2;           // of those, kept for sign-in and the health probe, shared out likewise
    int poolWaitMs = 2000;         // a request waits this long for a connection, then gets 504
    int statementTimeoutMs = 5000; // the database cancels a statement running longer
    int requestTimeoutMs = 6000;   // a request's database work, waits included, then 504
    int serverThreads = 2;         // threads serving HTTP; the listening thread keeps realtime
    HttpLimits http;
    qint64 jwtExpirySeconds = 3600;
    RestLimits restLimits;
    qint64 sessionCheckSeconds = 5; // how long a session found live (or gone) is believed without asking again

    static constexpr int defaultPoolPerThread = 4;
    static constexpr int defaultRealtimePool = 8;

    [[nodiscard]] QByteArray conninfo() const;
    // The pool of one serving thread: its share of the connections and of the reserve, at least 2 connections
    // and, when there is a reserve, at least 1 of them kept, but never all of them.
    [[nodiscard]] PoolLimits servingPoolLimits() const;
    // The realtime hub's pool on the listening thread: poolSize connections (defaultRealtimePool when unset),
    // none kept, since nothing there signs in or answers the health probe.
    [[nodiscard]] PoolLimits realtimePoolLimits() const;
};

// The stack folder's settings (korvan::stack::readStackSettings) and the process environment's; throws
// std::runtime_error naming a missing setting or a line that is none. A KORVAN_GATEWAY_* variable of the process
// environment wins over the same key in the stack folder, so a test can start a gateway with its own limits.
[[nodiscard]] GatewayConfig loadGatewayConfig(const QString &stackDir, const QString &webRoot);

// Reads the optional settings (pool, time-outs, threads, HTTP and REST limits) from KEY=VALUE pairs; absent ones
// keep the defaults, and one the gateway cannot use throws as settingNumber does.
void readOptionalSettings(GatewayConfig &config, const QHash<QString, QString> &values);

// The whole number from minimum to maximum a setting gives; nothing when the key is absent. A value that is there but
// empty, not a whole number or out of that range throws std::runtime_error naming the setting: a limit somebody
// wrote is never replaced by the default without a word.
[[nodiscard]] std::optional<qint64> settingNumber(const QHash<QString, QString> &values, const QString &key,
                                                  qint64 minimum, qint64 maximum);

// A whole number of at least `minimum` that fits the field; the built-in value stays when the key is absent.
template<typename Number>
void readSetting(const QHash<QString, QString> &values, const QString &key, Number &target, Number minimum = 1)
{
    if (const auto value = settingNumber(values, key, minimum, std::numeric_limits<Number>::max()))
        target = Number(*value);
}

} // namespace korvan::gateway

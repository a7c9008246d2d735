/*
 * Builds the gateway's configuration once and derives the database limits from it.
 * loadGatewayConfig merges the stack folder's settings with the process environment, fills the
 * required fields, then lets readOptionalSettings overwrite built-in defaults. Numbers pass
 * through settingNumber, which throws on a value it cannot use, so a bad setting ends loading
 * instead of being ignored. The GatewayConfig methods compute the connection string and the pool
 * sizes from the fields at each call, so they reflect whatever the fields hold then.
 */
#include "common/gateway_config.h"

#include "common/log_text.h"

#include <stack_settings/stack_settings.h>

#include <QDir>
#include <QHash>
#include <QList>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace korvan::gateway {

namespace {

// How often a backend running a statement looks whether the gateway is still connected. The gateway cancels a
// statement it gives up on and closes its connection; PostgreSQL drops a cancel that arrives before the backend has
// read the statement (a backend the machine was too busy to run), and this check then ends the statement instead.
constexpr int kClientCheckIntervalMs = 500;

// A refused value goes to the log this long at most: a settings file may hold a line of any length.
constexpr qsizetype kLoggedValueBytes = 300;

// Quotes a value for libpq's keyword=value string, where a space would otherwise end it.
// Backslashes are doubled before quotes are escaped; the other order would double the backslash
// just put before a quote. For example a'b\c becomes 'a\'b\\c'.
QByteArray conninfoValue(const QByteArray &value)
{
    QByteArray escaped = value;
    escaped.replace('\\', "\\\\").replace('\'', "\\'");
    return '\'' + escaped + '\'';
}

// Treats an absent key, an empty value and one of blanks alone as missing, and returns the value
// without surrounding whitespace.
QString required(const QHash<QString, QString> &values, const QString &key)
{
    const QString value = values.value(key).trimmed();
    if (value.isEmpty())
        throw std::runtime_error("missing setting " + key.toStdString() + " in the stack folder");
    return value;
}

quint16 requiredPort(const QHash<QString, QString> &values, const QString &key)
{
    // Called for its throw: settingNumber returns nothing for an absent key, and the dereference
    // below relies on a value being there. The range 1 to 65535 makes the narrowing to quint16
    // lossless.
    required(values, key);
    return quint16(*settingNumber(values, key, 1, std::numeric_limits<quint16>::max()));
}

void readHttpLimits(const QHash<QString, QString> &values, HttpLimits &limits)
{
    // These use readSetting's default minimum of 1, so a 0 is refused and cannot serve to switch a
    // limit off.
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_MAX_REQUEST_LINE_BYTES"), limits.maxRequestLineBytes);
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_MAX_HEADER_BYTES"), limits.maxHeaderBytes);
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_MAX_BODY_BYTES"), limits.maxBodyBytes);
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_HEADER_TIMEOUT_MS"), limits.headerTimeoutMs);
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_BODY_TIMEOUT_MS"), limits.bodyTimeoutMs);
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_IDLE_TIMEOUT_MS"), limits.idleTimeoutMs);
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_MAX_CONNECTIONS_PER_ADDRESS"), limits.maxConnectionsPerAddress);
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_MAX_WEBSOCKET_MESSAGE_BYTES"), limits.maxWebSocketMessageBytes);
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_MAX_AUTH_BODY_BYTES"), limits.maxAuthBodyBytes);
}

} // namespace

std::optional<qint64> settingNumber(const QHash<QString, QString> &values, const QString &key, qint64 minimum,
                                    qint64 maximum)
{
    // Absent and empty differ here: an absent key returns nothing and the caller keeps its
    // default, while an empty value fails the conversion below and throws.
    const auto found = values.constFind(key);
    if (found == values.constEnd())
        return std::nullopt;
    bool ok = false;
    const qint64 value = found->trimmed().toLongLong(&ok);
    // The four texts go into one arg() call, which fills the markers in a single pass, so a
    // refused value that itself contains "%3" is shown as written. logText keeps line breaks in
    // the value from splitting the message.
    if (!ok || value < minimum || value > maximum)
        throw std::runtime_error(QStringLiteral("setting %1=%2 is not a whole number from %3 to %4")
                                     .arg(key, QString::fromUtf8(logText(found->toUtf8(), kLoggedValueBytes)),
                                          QString::number(minimum), QString::number(maximum))
                                     .toStdString());
    return value;
}

QByteArray GatewayConfig::conninfo() const
{
    // Sent as startup options, so both limits hold from the session's first statement. Both
    // numbers are milliseconds, PostgreSQL's unit for a bare number here. The text contains
    // spaces, hence the quoting by conninfoValue below.
    const QByteArray settings = "-c statement_timeout=" + QByteArray::number(statementTimeoutMs) +
                                " -c client_connection_check_interval=" + QByteArray::number(kClientCheckIntervalMs);
    return "host=127.0.0.1 port=" + QByteArray::number(pgPort) +
           " dbname=korvan user=authenticator password=" + conninfoValue(dbPassword) +
           " connect_timeout=5 application_name=korvan-gateway options=" + conninfoValue(settings);
}

PoolLimits GatewayConfig::servingPoolLimits() const
{
    // At least 1, since share divides by it.
    const int threads = qMax(1, serverThreads);
    // Rounds up, so the threads together may open more connections than configured: 10 over 4
    // threads gives (10 + 3) / 4 = 3 each, 12 in all.
    const auto share = [threads](int total) { return (total + threads - 1) / threads; };
    const int total = poolSize > 0 ? poolSize : defaultPoolPerThread * threads;
    // The floor of 2 leaves room for one reserved and one ordinary connection, and keeps the upper
    // bound of the clamp below at 1 or more; std::clamp requires its bounds in order.
    const int size = qMax(2, share(total));
    // Zero is handled apart because the clamp would raise it to 1. With a reserve of 2 over 4
    // threads the share is (2 + 3) / 4 = 1, so a pool of 3 keeps 1 and leaves 2.
    const int reserve = poolReserve == 0 ? 0 : std::clamp(share(poolReserve), 1, size - 1);
    return PoolLimits{.size = size,
                      .reserve = reserve,
                      .wait = std::chrono::milliseconds(poolWaitMs),
                      .requestTimeout = std::chrono::milliseconds(requestTimeoutMs)};
}

PoolLimits GatewayConfig::realtimePoolLimits() const
{
    // A configured poolSize is taken whole here, not divided by the thread count, and comes on top
    // of what the serving threads open.
    return PoolLimits{.size = poolSize > 0 ? poolSize : defaultRealtimePool,
                      .reserve = 0,
                      .wait = std::chrono::milliseconds(poolWaitMs),
                      .requestTimeout = std::chrono::milliseconds(requestTimeoutMs)};
}

void readOptionalSettings(GatewayConfig &config, const QHash<QString, QString> &values)
{
    // A pool size of 0, meaning the per-thread default, results from leaving the key out; written
    // as 0 it is refused. The reserve and the row limit pass a minimum of 0 because zero has a
    // meaning of its own there.
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_POOL_SIZE"), config.poolSize);
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_POOL_RESERVE"), config.poolReserve, 0);
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_POOL_WAIT_MS"), config.poolWaitMs);
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_STATEMENT_TIMEOUT_MS"), config.statementTimeoutMs);
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_REQUEST_TIMEOUT_MS"), config.requestTimeoutMs);
    readSetting(values, QStringLiteral("KORVAN_GATEWAY_THREADS"), config.serverThreads);
    readSetting(values, QStringLiteral("KORVAN_REST_MAX_FILTERS"), config.restLimits.filters);
    readSetting(values, QStringLiteral("KORVAN_REST_MAX_BIND_PARAMETERS"), config.restLimits.bindParameters);
    readSetting(values, QStringLiteral("KORVAN_REST_MAX_IN_LIST"), config.restLimits.inListItems);
    readSetting(values, QStringLiteral("KORVAN_REST_MAX_JSON_PATH"), config.restLimits.jsonPathSteps);
    readSetting(values, QStringLiteral("KORVAN_REST_MAX_EMBED_DEPTH"), config.restLimits.embedDepth);
    readSetting(values, QStringLiteral("KORVAN_REST_MAX_SELECT_ITEMS"), config.restLimits.selectItems);
    readSetting(values, QStringLiteral("KORVAN_REST_MAX_ROWS"), config.restLimits.maxRows, 0);
    readSetting(values, QStringLiteral("KORVAN_SESSION_CHECK_SECONDS"), config.sessionCheckSeconds);
    readHttpLimits(values, config.http);
}

GatewayConfig loadGatewayConfig(const QString &stackDir, const QString &webRoot)
{
    QHash<QString, QString> values = stack::readStackSettings(stackDir);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Just this prefix is copied over, so other keys, such as KORVAN_PG_PORT or the KORVAN_REST_
    // limits, are not overridden by this loop. A variable set to nothing still replaces the
    // folder's value, and then fails as missing or not a number.
    for (const QString &key : environment.keys()) {
        if (key.startsWith(QStringLiteral("KORVAN_GATEWAY_")))
            values.insert(key, environment.value(key));
    }

    GatewayConfig config;
    config.stackDir = stackDir;
    config.webRoot = webRoot;
    config.storageRoot = QDir(stackDir).filePath(QStringLiteral("storage"));
    config.port = requiredPort(values, QStringLiteral("KORVAN_GATEWAY_PORT"));
    // Asks the environment, not the merged values, which no longer tell where the port came from.
    config.stackOwnsPort = !environment.contains(QStringLiteral("KORVAN_GATEWAY_PORT"));
    config.pgPort = requiredPort(values, QStringLiteral("KORVAN_PG_PORT"));
    config.publicUrl = required(values, QStringLiteral("SUPABASE_URL"));
    config.anonKey = required(values, QStringLiteral("SUPABASE_PUBLISHABLE_KEY")).toUtf8();
    config.serviceKey = required(values, QStringLiteral("SUPABASE_SERVICE_KEY")).toUtf8();
    config.jwtSecret = required(values, QStringLiteral("KORVAN_JWT_SECRET")).toUtf8();
    config.dbPassword = required(values, QStringLiteral("KORVAN_DB_PASSWORD")).toUtf8();
    // Must come before readOptionalSettings, which replaces it when KORVAN_GATEWAY_THREADS is set.
    // The floor of 2 applies to the detected count; a configured 1 is accepted.
    config.serverThreads = qMax(2, QThread::idealThreadCount());
    readOptionalSettings(config, values);
    return config;
}

} // namespace korvan::gateway

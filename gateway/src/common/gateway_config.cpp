#include "common/gateway_config.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace korvan::gateway {

namespace {

QByteArray conninfoValue(const QByteArray &value)
{
    QByteArray escaped = value;
    escaped.replace('\\', "\\\\").replace('\'', "\\'");
    return '\'' + escaped + '\'';
}

QString required(const QHash<QString, QString> &values, const QString &key)
{
    const QString value = values.value(key).trimmed();
    if (value.isEmpty())
        throw std::runtime_error("missing setting " + key.toStdString() + " in the stack folder");
    return value;
}

// A whole number of at least `minimum` from the settings, else the built-in value.
template<typename Number>
void readNumber(const QHash<QString, QString> &values, const QString &key, Number &target, Number minimum = 1)
{
    bool ok = false;
    const qint64 value = values.value(key).trimmed().toLongLong(&ok);
    if (ok && value >= minimum && value <= std::numeric_limits<Number>::max())
        target = Number(value);
}

void readHttpLimits(const QHash<QString, QString> &values, HttpLimits &limits)
{
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_MAX_REQUEST_LINE_BYTES"), limits.maxRequestLineBytes);
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_MAX_HEADER_BYTES"), limits.maxHeaderBytes);
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_MAX_BODY_BYTES"), limits.maxBodyBytes);
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_HEADER_TIMEOUT_MS"), limits.headerTimeoutMs);
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_BODY_TIMEOUT_MS"), limits.bodyTimeoutMs);
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_IDLE_TIMEOUT_MS"), limits.idleTimeoutMs);
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_MAX_CONNECTIONS_PER_ADDRESS"), limits.maxConnectionsPerAddress);
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_MAX_WEBSOCKET_MESSAGE_BYTES"), limits.maxWebSocketMessageBytes);
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_MAX_AUTH_BODY_BYTES"), limits.maxAuthBodyBytes);
}

} // namespace

QHash<QString, QString> readEnvFile(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        values.insert(line.left(eq).trimmed().remove(QStringLiteral("export ")), value);
    }
    return values;
}

QByteArray GatewayConfig::conninfo() const
{
    return "host=127.0.0.1 port=" + QByteArray::number(pgPort) +
           " dbname=korvan user=authenticator password=" + conninfoValue(dbPassword) +
           " connect_timeout=5 application_name=korvan-gateway" +
           " options=" + conninfoValue("-c statement_timeout=" + QByteArray::number(statementTimeoutMs));
}

PoolLimits GatewayConfig::servingPoolLimits() const
{
    const int threads = qMax(1, serverThreads);
    const auto share = [threads](int total) { return (total + threads - 1) / threads; };
    const int total = poolSize > 0 ? poolSize : defaultPoolPerThread * threads;
    const int size = qMax(2, share(total));
    const int reserve = poolReserve == 0 ? 0 : std::clamp(share(poolReserve), 1, size - 1);
    return PoolLimits{.size = size,
                      .reserve = reserve,
                      .wait = std::chrono::milliseconds(poolWaitMs),
                      .requestTimeout = std::chrono::milliseconds(requestTimeoutMs)};
}

PoolLimits GatewayConfig::realtimePoolLimits() const
{
    return PoolLimits{.size = poolSize > 0 ? poolSize : defaultRealtimePool,
                      .reserve = 0,
                      .wait = std::chrono::milliseconds(poolWaitMs),
                      .requestTimeout = std::chrono::milliseconds(requestTimeoutMs)};
}

void readOptionalSettings(GatewayConfig &config, const QHash<QString, QString> &values)
{
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_POOL_SIZE"), config.poolSize);
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_POOL_RESERVE"), config.poolReserve, 0);
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_POOL_WAIT_MS"), config.poolWaitMs);
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_STATEMENT_TIMEOUT_MS"), config.statementTimeoutMs);
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_REQUEST_TIMEOUT_MS"), config.requestTimeoutMs);
    readNumber(values, QStringLiteral("KORVAN_GATEWAY_THREADS"), config.serverThreads);
    readNumber(values, QStringLiteral("KORVAN_REST_MAX_FILTERS"), config.restLimits.filters);
    readNumber(values, QStringLiteral("KORVAN_REST_MAX_BIND_PARAMETERS"), config.restLimits.bindParameters);
    readNumber(values, QStringLiteral("KORVAN_REST_MAX_IN_LIST"), config.restLimits.inListItems);
    readNumber(values, QStringLiteral("KORVAN_REST_MAX_JSON_PATH"), config.restLimits.jsonPathSteps);
    readNumber(values, QStringLiteral("KORVAN_REST_MAX_EMBED_DEPTH"), config.restLimits.embedDepth);
    readNumber(values, QStringLiteral("KORVAN_REST_MAX_SELECT_ITEMS"), config.restLimits.selectItems);
    readNumber(values, QStringLiteral("KORVAN_REST_MAX_ROWS"), config.restLimits.maxRows, 0);
    readNumber(values, QStringLiteral("KORVAN_SESSION_CHECK_SECONDS"), config.sessionCheckSeconds);
    readHttpLimits(values, config.http);
}

GatewayConfig loadGatewayConfig(const QString &stackDir, const QString &webRoot)
{
    QHash<QString, QString> values = readEnvFile(QDir(stackDir).filePath(QStringLiteral("stack.env")));
    values.insert(readEnvFile(QDir(stackDir).filePath(QStringLiteral("secrets.env"))));
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &key : environment.keys()) {
        if (key.startsWith(QStringLiteral("KORVAN_GATEWAY_")))
            values.insert(key, environment.value(key));
    }

    GatewayConfig config;
    config.stackDir = stackDir;
    config.webRoot = webRoot;
    config.storageRoot = QDir(stackDir).filePath(QStringLiteral("storage"));
    config.port = quint16(required(values, QStringLiteral("KORVAN_GATEWAY_PORT")).toUInt());
    config.stackOwnsPort = !environment.contains(QStringLiteral("KORVAN_GATEWAY_PORT"));
    config.pgPort = quint16(required(values, QStringLiteral("KORVAN_PG_PORT")).toUInt());
    config.publicUrl = required(values, QStringLiteral("SUPABASE_URL"));
    config.anonKey = required(values, QStringLiteral("SUPABASE_PUBLISHABLE_KEY")).toUtf8();
    config.serviceKey = required(values, QStringLiteral("SUPABASE_SERVICE_KEY")).toUtf8();
    config.jwtSecret = required(values, QStringLiteral("KORVAN_JWT_SECRET")).toUtf8();
    config.dbPassword = required(values, QStringLiteral("KORVAN_DB_PASSWORD")).toUtf8();
    config.serverThreads = qMax(2, QThread::idealThreadCount());
    readOptionalSettings(config, values);
    return config;
}

} // namespace korvan::gateway

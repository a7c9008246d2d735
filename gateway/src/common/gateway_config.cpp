#include "common/gateway_config.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>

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
    return "host=127.0.0.1 port=" + QByteArray::number(pgPort) + " dbname=korvan user=authenticator password="
           + conninfoValue(dbPassword) + " connect_timeout=5 application_name=korvan-gateway"
           + " options=" + conninfoValue("-c statement_timeout=" + QByteArray::number(statementTimeoutMs));
}

PoolLimits GatewayConfig::poolLimits() const
{
    return PoolLimits{.size = poolSize,
                      .reserve = poolReserve,
                      .wait = std::chrono::milliseconds(poolWaitMs),
                      .requestTimeout = std::chrono::milliseconds(requestTimeoutMs)};
}

void readLimits(GatewayConfig &config, const QHash<QString, QString> &values)
{
    const auto read = [&values](const char *key, int &target, int minimum) {
        bool ok = false;
        const int value = values.value(QString::fromLatin1(key)).trimmed().toInt(&ok);
        if (ok)
            target = qMax(minimum, value);
    };
    read("KORVAN_GATEWAY_POOL_SIZE", config.poolSize, 1);
    read("KORVAN_GATEWAY_POOL_RESERVE", config.poolReserve, 0);
    read("KORVAN_GATEWAY_POOL_WAIT_MS", config.poolWaitMs, 1);
    read("KORVAN_GATEWAY_STATEMENT_TIMEOUT_MS", config.statementTimeoutMs, 1);
    read("KORVAN_GATEWAY_REQUEST_TIMEOUT_MS", config.requestTimeoutMs, 1);
}

GatewayConfig loadGatewayConfig(const QString &stackDir, const QString &webRoot)
{
    QHash<QString, QString> values = readEnvFile(QDir(stackDir).filePath(QStringLiteral("stack.env")));
    values.insert(readEnvFile(QDir(stackDir).filePath(QStringLiteral("secrets.env"))));

    GatewayConfig config;
    config.stackDir = stackDir;
    config.webRoot = webRoot;
    config.storageRoot = QDir(stackDir).filePath(QStringLiteral("storage"));
    config.port = quint16(required(values, QStringLiteral("KORVAN_GATEWAY_PORT")).toUInt());
    config.pgPort = quint16(required(values, QStringLiteral("KORVAN_PG_PORT")).toUInt());
    config.publicUrl = required(values, QStringLiteral("SUPABASE_URL"));
    config.anonKey = required(values, QStringLiteral("SUPABASE_PUBLISHABLE_KEY")).toUtf8();
    config.serviceKey = required(values, QStringLiteral("SUPABASE_SERVICE_KEY")).toUtf8();
    config.jwtSecret = required(values, QStringLiteral("KORVAN_JWT_SECRET")).toUtf8();
    config.dbPassword = required(values, QStringLiteral("KORVAN_DB_PASSWORD")).toUtf8();
    readLimits(config, values);
    // A second gateway beside the stack's (a test with shorter time-outs) sets its own limits this way.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QHash<QString, QString> overrides;
    for (const QString &key : environment.keys()) {
        if (key.startsWith(QStringLiteral("KORVAN_GATEWAY_")))
            overrides.insert(key, environment.value(key));
    }
    readLimits(config, overrides);
    return config;
}

} // namespace korvan::gateway

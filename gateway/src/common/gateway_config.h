#pragma once

#include "db/pg_pool.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace korvan::gateway {

// Everything the gateway learns at start from the stack folder: ports and keys from stack.env, secrets from
// secrets.env (never logged). Missing secrets stop the start: nothing is built in.
struct GatewayConfig {
    QString stackDir;
    QString webRoot;            // static files of the public phone pages
    QString storageRoot;        // object bytes, one file per object id
    quint16 port = 0;
    quint16 pgPort = 0;
    QString publicUrl;          // SUPABASE_URL, the address clients use; links point here
    QByteArray anonKey;         // SUPABASE_PUBLISHABLE_KEY
    QByteArray serviceKey;      // SUPABASE_SERVICE_KEY
    QByteArray jwtSecret;       // KORVAN_JWT_SECRET
    QByteArray dbPassword;      // KORVAN_DB_PASSWORD
    int poolSize = 8;
    int poolReserve = 2;              // connections kept for sign-in and the health probe
    int poolWaitMs = 2000;            // a request waits this long for a connection, then gets 504
    int statementTimeoutMs = 5000;    // the database cancels a statement running longer
    int requestTimeoutMs = 6000;      // a request's database work, waits included, then 504
    qint64 maxBodyBytes = 50 * 1024 * 1024;
    qint64 jwtExpirySeconds = 3600;

    [[nodiscard]] QByteArray conninfo() const;
    [[nodiscard]] PoolLimits poolLimits() const;
};

// Reads KEY=VALUE lines; blank lines and '#' comments are skipped, surrounding quotes removed.
[[nodiscard]] QHash<QString, QString> readEnvFile(const QString &path);

// Throws std::runtime_error naming the missing setting. The pool and time-out settings
// (KORVAN_GATEWAY_POOL_SIZE, _POOL_RESERVE, _POOL_WAIT_MS, _STATEMENT_TIMEOUT_MS, _REQUEST_TIMEOUT_MS) may also
// come from the process environment, which wins over the stack folder.
[[nodiscard]] GatewayConfig loadGatewayConfig(const QString &stackDir, const QString &webRoot);

// Reads the pool and time-out settings from KEY=VALUE pairs; absent or unreadable values keep the defaults.
void readLimits(GatewayConfig &config, const QHash<QString, QString> &values);

} // namespace korvan::gateway

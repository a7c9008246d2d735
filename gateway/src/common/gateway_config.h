#pragma once

#include "http/http_limits.h"

#include <QByteArray>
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
    int poolSize = 8;           // database connections in all, shared out among the serving threads
    int serverThreads = 2;      // threads serving HTTP; the listening thread keeps realtime
    HttpLimits http;
    qint64 jwtExpirySeconds = 3600;

    [[nodiscard]] QByteArray conninfo() const;
};

// Reads KEY=VALUE lines; blank lines and '#' comments are skipped, surrounding quotes removed.
[[nodiscard]] QHash<QString, QString> readEnvFile(const QString &path);

// Throws std::runtime_error naming the missing setting. A KORVAN_GATEWAY_* variable of the process
// environment wins over the same key in the stack folder, so a test can start a gateway with its own limits.
[[nodiscard]] GatewayConfig loadGatewayConfig(const QString &stackDir, const QString &webRoot);

} // namespace korvan::gateway

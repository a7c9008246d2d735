#pragma once

#include "common/gateway_config.h"
#include "db/pg_result.h"
#include "db/transaction.h"
#include "http/http_message.h"
#include "rest/schema_cache.h"

#include <QByteArray>

struct pg_conn;

namespace korvan::gateway {

// A REST request as the gateway receives it: method, path with its query, headers and body.
[[nodiscard]] HttpRequest restRequest(const QByteArray &method, const QByteArray &pathAndQuery,
                                      const HeaderList &headers, const QByteArray &body = {});

// The one statement the gateway plans for a REST request and the identity it runs it under, for the benches
// that set the gateway against the same SQL sent straight to the database.
struct DirectStatement
{
    PgStatement statement;
    DbIdentity identity;
};

// Planned under the configuration's REST limits, its cap on an answer's rows included, as the gateway plans it.
// Throws what the gateway's planner throws for a request it would refuse.
[[nodiscard]] DirectStatement directStatement(const GatewayConfig &config, const rest::SchemaCache &cache,
                                              const HttpRequest &request);

// A connection of the gateway's login over libpq, acting for the caller for its whole life with the settings the
// gateway gives each request's transaction, and the statement prepared once on it, as the gateway prepares it.
class PreparedDirect final
{
public:
    PreparedDirect(const GatewayConfig &config, const DirectStatement &direct);
    ~PreparedDirect();
    PreparedDirect(const PreparedDirect &) = delete;
    PreparedDirect &operator=(const PreparedDirect &) = delete;

    [[nodiscard]] bool isReady() const { return m_conn != nullptr; }
    // Runs the statement once; false (with the server's message on the standard error) when it failed. `value`,
    // when given, receives the text of the first row's column `column`.
    bool run(QByteArray *value = nullptr, int column = 0);

private:
    pg_conn *m_conn = nullptr;
    QList<QByteArray> m_values;
    std::vector<const char *> m_params;
};

// Runs SQL as the service role on a connection of its own; the first value of the first row, empty on failure.
QByteArray runAsService(const GatewayConfig &config, const QByteArray &sql, const QList<QByteArray> &values);

} // namespace korvan::gateway

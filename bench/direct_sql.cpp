/*
 * Turns a REST request into the SQL planned for it and runs that SQL over libpq under the caller's
 * role and claims. A request built by restRequest goes through directStatement, whose result
 * PreparedDirect prepares on one connection and can run repeatedly. PreparedDirect and
 * runAsService both open their connection through connectAs, so the identity is in place before
 * any other SQL is sent.
 */
#include "direct_sql.h"

#include "common/caller.h"
#include "rest/api_request.h"
#include "rest/planner.h"

#include <libpq-fe.h>

#include <cstdio>

namespace korvan::gateway {

namespace {

// Returns a connection the caller must close with PQfinish, or null after printing the server's
// message; both failure paths close it here.
PGconn *connectAs(const GatewayConfig &config, const DbIdentity &identity)
{
    PGconn *conn = PQconnectdb(config.conninfo().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "direct SQL: %s", PQerrorMessage(conn));
        PQfinish(conn);
        return nullptr;
    }
    const char *params[] = {identity.role.constData(), identity.claimsJson.constData()};
    // The false arguments make the settings last for the session rather than one transaction, so
    // later statements keep them. The claims {"sub":"u1"} set the last setting to u1, while {} or
    // empty claims set it to an empty string, because coalesce replaces the null.
    PGresult *result =
        PQexecParams(conn,
                     "select set_config('search_path', 'public, extensions', false), "
                     "set_config('role', $1, false), set_config('request.jwt.claims', $2, false), "
                     "set_config('request.jwt.claim.sub', coalesce(nullif($2, '')::jsonb ->> 'sub', ''), false)",
                     2, nullptr, params, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
    if (!ok) {
        std::fprintf(stderr, "direct SQL: %s", PQerrorMessage(conn));
        PQfinish(conn);
        return nullptr;
    }
    return conn;
}

} // namespace

HttpRequest restRequest(const QByteArray &method, const QByteArray &pathAndQuery, const HeaderList &headers,
                        const QByteArray &body)
{
    HttpRequest request;
    request.method = method;
    // Only the first question mark splits: /rest/v1/stores?id=eq.5 gives the path /rest/v1/stores
    // and the query id=eq.5.
    const qsizetype question = pathAndQuery.indexOf('?');
    request.rawPath = question < 0 ? pathAndQuery : pathAndQuery.left(question);
    request.rawQuery = question < 0 ? QByteArray() : pathAndQuery.mid(question + 1);
    request.path = QString::fromUtf8(request.rawPath);
    for (const auto &[name, value] : headers)
        request.headers.append({name.toLower(), value});
    request.body = body;
    return request;
}

DirectStatement directStatement(const GatewayConfig &config, const rest::SchemaCache &cache, const HttpRequest &request)
{
    static const QString kRestPrefix = QStringLiteral("/rest/v1/");
    // The prefix is cut by length without being checked, so the path must start with it:
    // /rest/v1/stores leaves stores. std::get throws if the request does not resolve to a Caller.
    return {rest::planRequest(cache,
                              rest::parseApiRequest(request, request.path.mid(kRestPrefix.size()), config.restLimits))
                .statement,
            std::get<Caller>(resolveCaller(request, config, true)).identity()};
}

PreparedDirect::PreparedDirect(const GatewayConfig &config, const DirectStatement &direct)
    : m_conn(connectAs(config, direct.identity))
{
    for (const auto &param : direct.statement.params)
        m_values.append(param.value_or(QByteArray()));
    // These pointers refer to the bytes held in m_values, which must stay unchanged while the
    // statement can run. A null parameter has an empty placeholder there to keep the indexes
    // aligned, but is passed as a null pointer, which libpq sends as SQL null.
    for (qsizetype i = 0; i < m_values.size(); ++i)
        m_params.push_back(direct.statement.params.at(i) ? m_values.at(i).constData() : nullptr);
    if (!m_conn)
        return;
    PGresult *prepared = PQprepare(m_conn, "direct", direct.statement.sql.constData(), int(m_params.size()), nullptr);
    if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
        std::fprintf(stderr, "direct SQL: %s", PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    // A PGresult is independent of its connection, so it can still be cleared after PQfinish.
    PQclear(prepared);
}

PreparedDirect::~PreparedDirect()
{
    // PQfinish accepts null, which m_conn holds after a failed connection or preparation.
    PQfinish(m_conn);
}

bool PreparedDirect::run(QByteArray *value, int column)
{
    if (!m_conn)
        return false;
    PGresult *result = PQexecPrepared(m_conn, "direct", int(m_params.size()), m_params.data(), nullptr, nullptr, 0);
    // Only a statement that returns a result set counts as success, even with zero rows; value is
    // then set to empty.
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!ok)
        std::fprintf(stderr, "direct SQL: %s", PQerrorMessage(m_conn));
    else if (value)
        *value = PQntuples(result) > 0 ? QByteArray(PQgetvalue(result, 0, column), PQgetlength(result, 0, column))
                                       : QByteArray();
    PQclear(result);
    return ok;
}

QByteArray runAsService(const GatewayConfig &config, const QByteArray &sql, const QList<QByteArray> &values)
{
    PGconn *conn = connectAs(config, DbIdentity{"service_role", "{}"});
    if (!conn)
        return {};
    std::vector<const char *> params;
    for (const QByteArray &value : values)
        params.push_back(value.constData());
    PGresult *result =
        PQexecParams(conn, sql.constData(), int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    QByteArray first;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
        first = PQgetvalue(result, 0, 0);
    else if (PQresultStatus(result) != PGRES_COMMAND_OK)
        std::fprintf(stderr, "direct SQL: %s", PQerrorMessage(conn));
    PQclear(result);
    PQfinish(conn);
    return first;
}

} // namespace korvan::gateway

// What the gateway costs on top of the database: typical requests of a signed-in tenant user (row-level
// security on) through /rest/v1, against the same SQL sent straight over libpq under the same role and
// claims, at 1 and 16 concurrent clients. Prints requests/s of both and their ratio (the aim is 0.7 or more).
// The SQL of the direct side comes from the gateway's own planner, so both sides always run the same text.
// Wall-clock rates vary with whatever else the machine runs, so each run also prints the CPU time (user and
// system) the gateway process and the database server spent per request, which moves much less.
// Needs a running local stack (scripts/stack.sh start); skips cleanly otherwise. Leaves no rows behind.
// Usage: gateway_rest_bench [seconds per run, default 3] [only the requests whose name starts so, for profiling]
// (KORVAN_STACK_DIR selects the stack)
#include "stack_cpu.h"

#include "common/caller.h"
#include "common/gateway_config.h"
#include "db/pg_pool.h"
#include "rest/api_request.h"
#include "rest/planner.h"
#include "rest/schema_cache.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace korvan::gateway;

namespace {

// One keep-alive HTTP/1.1 connection to the gateway.
class HttpClient final
{
public:
    explicit HttpClient(quint16 port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_socket);
            m_socket = -1;
        }
    }
    ~HttpClient()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // Sends a whole request; returns the status, or 0 when the connection failed. The body is kept when asked.
    int exchange(const QByteArray &request, QByteArray *body = nullptr)
    {
        if (m_socket < 0 ||
            ::send(m_socket, request.data(), size_t(request.size()), MSG_NOSIGNAL) != ssize_t(request.size()))
            return 0;
        std::string buffer;
        size_t headerEnd = std::string::npos;
        size_t needed = 0;
        char chunk[65536];
        for (;;) {
            if (headerEnd != std::string::npos && buffer.size() >= needed)
                break;
            const ssize_t got = ::recv(m_socket, chunk, sizeof chunk, 0);
            if (got <= 0)
                return 0;
            buffer.append(chunk, size_t(got));
            if (headerEnd == std::string::npos && (headerEnd = buffer.find("\r\n\r\n")) != std::string::npos) {
                const size_t length = buffer.find("Content-Length: ");
                const size_t bodyBytes =
                    length < headerEnd ? std::strtoul(buffer.c_str() + length + 16, nullptr, 10) : 0;
                needed = headerEnd + 4 + bodyBytes;
            }
        }
        if (body)
            *body = QByteArray::fromStdString(buffer.substr(headerEnd + 4));
        return std::atoi(buffer.c_str() + 9);
    }

private:
    int m_socket = -1;
};

HttpRequest restRequest(const QByteArray &method, const QByteArray &pathAndQuery, const HeaderList &headers,
                        const QByteArray &body = {})
{
    HttpRequest request;
    request.method = method;
    const qsizetype question = pathAndQuery.indexOf('?');
    request.rawPath = question < 0 ? pathAndQuery : pathAndQuery.left(question);
    request.rawQuery = question < 0 ? QByteArray() : pathAndQuery.mid(question + 1);
    request.path = QString::fromUtf8(request.rawPath);
    for (const auto &[name, value] : headers)
        request.headers.append({name.toLower(), value});
    request.body = body;
    return request;
}

QByteArray wireText(const HttpRequest &request)
{
    QByteArray text = request.method + ' ' + request.rawPath +
                      (request.rawQuery.isEmpty() ? "" : '?' + request.rawQuery) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto &[name, value] : request.headers)
        text += name + ": " + value + "\r\n";
    return text + "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n\r\n" + request.body;
}

// A direct connection as the gateway's login, acting for the caller for its whole life: the same settings the
// gateway gives each request's transaction, so that the access rules take the same path on both sides.
PGconn *connectAs(const GatewayConfig &config, const DbIdentity &identity)
{
    PGconn *conn = PQconnectdb(config.conninfo().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn);
        return nullptr;
    }
    const char *params[] = {identity.role.constData(), identity.claimsJson.constData()};
    PGresult *result =
        PQexecParams(conn,
                     "select set_config('search_path', 'public, extensions', false), "
                     "set_config('role', $1, false), set_config('request.jwt.claims', $2, false), "
                     "set_config('request.jwt.claim.sub', coalesce(nullif($2, '')::jsonb ->> 'sub', ''), false)",
                     2, nullptr, params, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
    if (!ok) {
        PQfinish(conn);
        return nullptr;
    }
    return conn;
}

// Runs SQL with the service role; the first value of the first row, empty on failure.
QByteArray asService(const GatewayConfig &config, const QByteArray &sql, const QList<QByteArray> &values)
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
        std::fprintf(stderr, "gateway_rest_bench: %s", PQerrorMessage(conn));
    PQclear(result);
    PQfinish(conn);
    return first;
}

// A signed-in owner of a company with a store, ten providers and a hundred provider locations.
struct Tenant
{
    QByteArray userId;
    QByteArray accessToken;
    QByteArray companyId;
    QByteArray storeId;
};

std::optional<Tenant> createTenant(const GatewayConfig &config)
{
    const QByteArray email = "bench-" + QUuid::createUuid().toString(QUuid::Id128).left(12).toUtf8() + "@example.test";
    const QByteArray credentials = R"({"email":")" + email + R"(","password":"bench-password"})";
    const QByteArray created = R"({"email":")" + email + R"(","password":"bench-password","email_confirm":true})";
    const HeaderList admin{{"apikey", config.serviceKey},
                           {"Authorization", "Bearer " + config.serviceKey},
                           {"Content-Type", "application/json"}};
    HttpClient client(config.port);
    Tenant tenant;
    QByteArray body;
    if (client.exchange(wireText(restRequest("POST", "/auth/v1/admin/users", admin, created)), &body) != 200)
        return std::nullopt;
    tenant.userId = QJsonDocument::fromJson(body).object().value("id").toString().toUtf8();
    const HeaderList anon{{"apikey", config.anonKey}, {"Content-Type", "application/json"}};
    if (client.exchange(wireText(restRequest("POST", "/auth/v1/token?grant_type=password", anon, credentials)),
                        &body) != 200)
        return std::nullopt;
    tenant.accessToken = QJsonDocument::fromJson(body).object().value("access_token").toString().toUtf8();
    tenant.companyId =
        asService(config, "insert into companies (user_id, name) values ($1, 'Bench') returning id", {tenant.userId});
    tenant.storeId = asService(
        config,
        "with providers as (insert into providers (company_id, name) select $1, 'Provider ' || i "
        "  from generate_series(1, 10) i returning id), "
        "locations as (insert into provider_locations (provider_id, company_id, name, address) "
        "  select p.id, $1, 'Location ' || j, 'Via Roma ' || j from providers p, generate_series(1, 10) j) "
        "insert into stores (company_id, name, address) values ($1, 'Bench store', 'Via Roma 1') returning id",
        {tenant.companyId});
    if (tenant.accessToken.isEmpty() || tenant.companyId.isEmpty() || tenant.storeId.isEmpty())
        return std::nullopt;
    return tenant;
}

void removeTenant(const GatewayConfig &config, const Tenant &tenant)
{
    asService(config, "delete from companies where id = $1", {tenant.companyId});
    const HeaderList admin{{"apikey", config.serviceKey}, {"Authorization", "Bearer " + config.serviceKey}};
    HttpClient(config.port).exchange(wireText(restRequest("DELETE", "/auth/v1/admin/users/" + tenant.userId, admin)));
}

// One kind of request, ready for both sides.
struct Case
{
    const char *name;
    HttpRequest request;
    int expectedStatus;
    QByteArray wire;
    PgStatement statement;
    DbIdentity identity;
};

struct Rate
{
    double perSecond = -1;    // requests per second, negative when a request failed
    double gatewayCpuUs = 0;  // per request
    double databaseCpuUs = 0; // per request
};

template<typename Work>
Rate measure(const StackProcesses &servers, int clients, double seconds, Work work)
{
    const StackCpu before = servers.cpuSeconds();
    std::atomic<long> done{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] { work(until, done, failed); });
    for (std::thread &thread : threads)
        thread.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed || done == 0)
        return {};
    // The direct side's backends end as its clients disconnect; their time counts once the server has reaped them.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double perRequestUs = 1e6 / double(done);
    const StackCpu used = servers.cpuSeconds() - before;
    return {double(done) / elapsed, used.gateway * perRequestUs, used.database * perRequestUs};
}

Rate throughViaGateway(const GatewayConfig &config, const StackProcesses &servers, const Case &c, int clients,
                       double seconds)
{
    return measure(servers, clients, seconds, [&](auto until, std::atomic<long> &done, std::atomic<bool> &failed) {
        HttpClient client(config.port);
        while (std::chrono::steady_clock::now() < until) {
            if (client.exchange(c.wire) != c.expectedStatus) {
                failed = true;
                return;
            }
            ++done;
        }
    });
}

Rate throughDirect(const GatewayConfig &config, const StackProcesses &servers, const Case &c, int clients,
                   double seconds)
{
    std::vector<const char *> params;
    for (const auto &param : c.statement.params)
        params.push_back(param ? param->constData() : nullptr);
    return measure(servers, clients, seconds, [&](auto until, std::atomic<long> &done, std::atomic<bool> &failed) {
        PGconn *conn = connectAs(config, c.identity);
        while (conn && std::chrono::steady_clock::now() < until) {
            PGresult *result = PQexecParams(conn, c.statement.sql.constData(), int(params.size()), nullptr,
                                            params.data(), nullptr, nullptr, 0);
            const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
            PQclear(result);
            if (!ok) {
                std::fprintf(stderr, "gateway_rest_bench: %s", PQerrorMessage(conn));
                failed = true;
                break;
            }
            ++done;
        }
        failed = failed || !conn;
        PQfinish(conn);
    });
}

std::vector<Case> cases(const GatewayConfig &config, const Tenant &tenant, const rest::SchemaCache &cache)
{
    const HeaderList user{{"apikey", config.anonKey}, {"Authorization", "Bearer " + tenant.accessToken}};
    const HeaderList writer =
        user + HeaderList{{"Content-Type", "application/json"}, {"Prefer", "return=representation"}};
    std::vector<Case> all{
        {"list, 2 embeds",
         restRequest("GET",
                     "/rest/v1/provider_locations?select=id,name,address,provider:providers(id,name),"
                     "company:companies(id,name)&order=name&limit=50",
                     user),
         200},
        {"single row", restRequest("GET", "/rest/v1/stores?select=id,name,address,city&id=eq." + tenant.storeId, user),
         200},
        {"insert+return",
         restRequest("POST", "/rest/v1/providers?select=id,name,company_id", writer,
                     R"({"company_id":")" + tenant.companyId + R"(","name":"Bench insert"})"),
         201},
    };
    for (Case &c : all) {
        c.wire = wireText(c.request);
        c.identity = std::get<Caller>(resolveCaller(c.request, config, true)).identity();
        c.statement = rest::planRequest(cache, rest::parseApiRequest(c.request, c.request.path.mid(9))).statement;
    }
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QString dir = qEnvironmentVariable("KORVAN_STACK_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(".stack");
    GatewayConfig config;
    std::optional<Tenant> tenant;
    try {
        config = loadGatewayConfig(dir, {});
        if (HttpClient(config.port).exchange("GET /health HTTP/1.1\r\nHost: x\r\n\r\n") == 200)
            tenant = createTenant(config);
    } catch (const std::exception &) {
    }
    if (!tenant) {
        std::printf("gateway_rest_bench: local stack not running in %s, skipped\n", qPrintable(dir));
        return 0;
    }
    PgPool pool(config.conninfo(), 1);
    const std::shared_ptr<const rest::SchemaCache> cache = QCoro::waitFor(rest::loadSchemaCache(pool));

    const StackProcesses servers = StackProcesses::of(dir);
    int status = 0;
    std::printf("%-16s %-8s %14s %14s %6s   %-22s %s\n", "request", "clients", "gateway req/s", "direct req/s", "ratio",
                "CPU us/req: gateway", "database via gateway / direct");
    for (const Case &c : cases(config, *tenant, *cache)) {
        if (!QByteArray(c.name).startsWith(only))
            continue;
        for (const int clients : {1, 16}) {
            const Rate gateway = throughViaGateway(config, servers, c, clients, seconds);
            const Rate plain = throughDirect(config, servers, c, clients, seconds);
            if (gateway.perSecond < 0 || plain.perSecond < 0) {
                std::printf("gateway_rest_bench: %s failed at %d clients\n", c.name, clients);
                status = 1;
                continue;
            }
            std::printf("%-16s %-8d %14.0f %14.0f %6.2f   %-22.0f %.0f / %.0f\n", c.name, clients, gateway.perSecond,
                        plain.perSecond, gateway.perSecond / plain.perSecond, gateway.gatewayCpuUs,
                        gateway.databaseCpuUs, plain.databaseCpuUs);
        }
    }
    std::printf("ratio: gateway req/s over direct req/s, each direct request one statement on a connection already "
                "acting for the caller (aim: 0.7 or more)\n");
    removeTenant(config, *tenant);
    return status;
}

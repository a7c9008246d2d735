// What the gateway costs on top of the database: typical requests of a signed-in tenant user (row-level
// security on) through /rest/v1, against the same SQL sent straight over libpq under the same role and
// claims, at 1 and 16 concurrent clients. The direct side prepares each statement once per connection, as the
// gateway does, so neither side pays for parsing and planning that the other skips. Gateway and direct runs
// alternate, three rounds of each pair; the median of the rounds' ratios is printed as a RATIO line (the aim
// is 0.7 or more), so a script can check it.
// Wall-clock rates vary with whatever else the machine runs, so each run also prints the CPU time (user and
// system) the gateway process and the database server spent per request, which moves much less.
// The database spends more per request through the gateway than directly, though it runs the same statements
// but one: the settings statement that opens each request costs it only some 5 to 10 us. The rest is waiting:
// the direct loop sends its next statement before the server has finished its bookkeeping for the last, so the
// server process never sleeps, while through the gateway it goes idle between requests and is woken for each
// one (a system call more, a wake-up, cold caches). pgbench shows the same gap for the direct statement alone
// as soon as its client pauses between transactions.
// A gateway is one more hop between processes, and on a loopback that hop alone is not free: each figure is
// followed by its ceiling, the ratio a gateway would reach that did nothing at all but answer from a process of
// its own (a bare server answering the same requests with the gateway's answer, measured in the same run). With
// the direct side at d requests per second and the bare hop at h, a request taking both costs 1/d + 1/h of the
// machine or of the client's time, so the ceiling is h / (d + h).
// Needs a running local stack (scripts/stack.sh start); skips cleanly otherwise. Leaves no rows behind: the
// rows it inserted go in batches small enough for the statement time-out, then its company.
// Usage: gateway_rest_bench [seconds per run, default 3] [only the requests whose name starts so, for profiling]
// (KORVAN_STACK_DIR selects the stack)
#include "bare_hop.h"
#include "direct_sql.h"
#include "stack_cpu.h"
#include "stack_http.h"

#include "db/pg_pool.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace korvan::gateway;

namespace {

QByteArray wireText(const HttpRequest &request)
{
    StackHeaders headers;
    for (const auto &[name, value] : request.headers)
        headers.append({name, value});
    return stackRequestText(request.method,
                            request.rawPath + (request.rawQuery.isEmpty() ? "" : '?' + request.rawQuery), headers,
                            request.body);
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
    const std::optional<StackUser> user = createStackUser(config.port, config.serviceKey, config.anonKey);
    if (!user)
        return std::nullopt;
    Tenant tenant{user->id, user->accessToken, {}, {}};
    tenant.companyId = runAsService(config, "insert into companies (user_id, name) values ($1, 'Bench') returning id",
                                    {tenant.userId});
    tenant.storeId = runAsService(
        config,
        "with providers as (insert into providers (company_id, name) select $1, 'Provider ' || i "
        "  from generate_series(1, 10) i returning id), "
        "locations as (insert into provider_locations (provider_id, company_id, name, address) "
        "  select p.id, $1, 'Location ' || j, 'Via Roma ' || j from providers p, generate_series(1, 10) j) "
        "insert into stores (company_id, name, address) values ($1, 'Bench store', 'Via Roma 1') returning id",
        {tenant.companyId});
    if (tenant.companyId.isEmpty() || tenant.storeId.isEmpty())
        return std::nullopt;
    return tenant;
}

void removeTenant(const GatewayConfig &config, const Tenant &tenant)
{
    // Hundreds of thousands of inserted providers in one statement outlast the statement time-out.
    const QByteArray batch = "with gone as (delete from providers where id in (select id from providers "
                             "where company_id = $1 limit 5000) returning 1) select count(*) from gone";
    while (runAsService(config, batch, {tenant.companyId}).toInt() > 0) {
    }
    runAsService(config, "delete from companies where id = $1", {tenant.companyId});
    deleteStackUser(config.port, config.serviceKey, tenant.userId);
}

// One kind of request, ready for both sides.
struct Case
{
    const char *name;
    // The figure's name in the RATIO lines.
    const char *figure;
    HttpRequest request;
    int expectedStatus;
    QByteArray wire;
    DirectStatement direct;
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
        StackHttpClient client(config.port);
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
    return measure(servers, clients, seconds, [&](auto until, std::atomic<long> &done, std::atomic<bool> &failed) {
        PreparedDirect direct(config, c.direct);
        while (direct.isReady() && std::chrono::steady_clock::now() < until) {
            if (!direct.run()) {
                failed = true;
                break;
            }
            ++done;
        }
        failed = failed || !direct.isReady();
    });
}

// The bare hop's rate for the case's request, its answer the gateway's own answer to it.
Rate throughBareHop(const GatewayConfig &config, const StackProcesses &servers, const Case &c, int clients,
                    double seconds)
{
    QByteArray body;
    if (StackHttpClient(config.port).exchange(c.wire, &body) != c.expectedStatus)
        return {};
    const BareHopServer hop("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                            QByteArray::number(body.size()) + "\r\n\r\n" + body);
    if (hop.port() == 0)
        return {};
    return measure(servers, clients, seconds, [&](auto until, std::atomic<long> &done, std::atomic<bool> &failed) {
        StackHttpClient client(hop.port());
        while (std::chrono::steady_clock::now() < until) {
            if (client.exchange(c.wire) != 200) {
                failed = true;
                return;
            }
            ++done;
        }
    });
}

template<typename T>
T median(std::vector<T> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

std::vector<Case> cases(const GatewayConfig &config, const Tenant &tenant, const rest::SchemaCache &cache)
{
    const HeaderList user{{"apikey", config.anonKey}, {"Authorization", "Bearer " + tenant.accessToken}};
    const HeaderList writer =
        user + HeaderList{{"Content-Type", "application/json"}, {"Prefer", "return=representation"}};
    std::vector<Case> all{
        {"list, 2 embeds", "rest_list",
         restRequest("GET",
                     "/rest/v1/provider_locations?select=id,name,address,provider:providers(id,name),"
                     "company:companies(id,name)&order=name&limit=50",
                     user),
         200},
        {"single row", "rest_single_row",
         restRequest("GET", "/rest/v1/stores?select=id,name,address,city&id=eq." + tenant.storeId, user), 200},
        {"insert+return", "rest_insert",
         restRequest("POST", "/rest/v1/providers?select=id,name,company_id", writer,
                     R"({"company_id":")" + tenant.companyId + R"(","name":"Bench insert"})"),
         201},
    };
    for (Case &c : all) {
        c.wire = wireText(c.request);
        c.direct = directStatement(config, cache, c.request);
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
        if (StackHttpClient(config.port).exchange("GET /health HTTP/1.1\r\nHost: x\r\n\r\n") == 200)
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
    constexpr int kRounds = 3;
    for (const Case &c : cases(config, *tenant, *cache)) {
        if (!QByteArray(c.name).startsWith(only))
            continue;
        for (const int clients : {1, 16}) {
            std::vector<double> ratios;
            std::vector<double> directRates;
            for (int round = 0; round < kRounds; ++round) {
                // Each round starts with the other side, so a drift of the machine's load favours neither.
                Rate gateway;
                Rate plain;
                if (round % 2 == 0) {
                    gateway = throughViaGateway(config, servers, c, clients, seconds);
                    plain = throughDirect(config, servers, c, clients, seconds);
                } else {
                    plain = throughDirect(config, servers, c, clients, seconds);
                    gateway = throughViaGateway(config, servers, c, clients, seconds);
                }
                if (gateway.perSecond < 0 || plain.perSecond < 0) {
                    std::printf("gateway_rest_bench: %s failed at %d clients\n", c.name, clients);
                    status = 1;
                    break;
                }
                ratios.push_back(gateway.perSecond / plain.perSecond);
                directRates.push_back(plain.perSecond);
                std::printf("%-16s %-8d %14.0f %14.0f %6.2f   %-22.0f %.0f / %.0f\n", c.name, clients,
                            gateway.perSecond, plain.perSecond, ratios.back(), gateway.gatewayCpuUs,
                            gateway.databaseCpuUs, plain.databaseCpuUs);
            }
            if (ratios.size() != size_t(kRounds))
                continue;
            std::printf("RATIO %s_%d %.2f goal >=0.7\n", c.figure, clients, median(ratios));
            const Rate hop = throughBareHop(config, servers, c, clients, seconds);
            const double direct = median(directRates);
            if (hop.perSecond > 0)
                std::printf("ceiling %s_%d %.2f (bare hop %.0f req/s, direct %.0f req/s)\n", c.figure, clients,
                            hop.perSecond / (direct + hop.perSecond), hop.perSecond, direct);
            else
                std::printf("gateway_rest_bench: the bare hop failed for %s at %d clients\n", c.name, clients);
        }
    }
    std::printf("ratio: gateway req/s over direct req/s, each direct request one prepared statement on a connection "
                "already acting for the caller; RATIO lines give the median of %d rounds (aim: 0.7 or more); "
                "ceiling: the ratio of a gateway that costs nothing but its hop between processes\n",
                kRounds);
    removeTenant(config, *tenant);
    return status;
}

// Does a tenant pay for the other tenants' rows? Times, through the gateway as the tenant's signed-in owner
// (the access rules on), the tenant's 100-store list, its active stores as the session reads them and its
// 200-member staff list with their store links, first in a database holding only that tenant, then beside many
// other tenants' rows, then alone again once those rows are gone: the two alone phases around the crowded one
// cancel a drift of the machine's load, and within each phase the three reads take turns. Each phase starts on
// freshly analysed tables, as the database's own statistics would have them. Prints the medians and, per read,
// the crowded median over the alone one as a RATIO line (the aim is 2 or less), and the plan of the staff list
// in the crowded database. Rows are written and removed behind the gateway as the cluster's superuser, so no
// statement time-out cuts the clean-up short; the stack is left as it was.
// Needs a running local stack (scripts/stack.sh start); skips cleanly otherwise.
// Usage: tenant_scale_bench [other tenants, default 10000] [stores per other tenant, default 10]
//        (KORVAN_STACK_DIR selects the stack)
#include "direct_sql.h"
#include "stack_http.h"

#include "common/gateway_config.h"
#include "db/pg_pool.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <libpq-fe.h>
#include <stack_settings/stack_settings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace korvan::gateway;

namespace {

constexpr int kStores = 100;
constexpr int kStaff = 200;
constexpr int kOtherStaff = 5;
constexpr int kRounds = 100;
constexpr int kWarmUp = 10;

struct Read
{
    const char *name;
    const char *figure; // in the RATIO line
    QByteArray path;    // {company} stands for the tenant's company
};

// The reads as the program sends them.
const Read kReads[] = {
    {"stores list (access rules only)", "tenant_scale_stores", "/rest/v1/stores?select=*&order=name.desc"},
    {"session's active stores", "tenant_scale_active_stores",
     "/rest/v1/stores?select=*&company_id=eq.{company}&is_active=eq.true&order=name.desc"},
    {"staff list with store links", "tenant_scale_staff",
     "/rest/v1/staff_members?select=*,store_assignments:staff_in_stores(*,stores(*))&company_id=eq.{company}"
     "&order=name.asc"},
};

class Superuser final
{
public:
    explicit Superuser(const QByteArray &conninfo) : m_conn(PQconnectdb(conninfo.constData())) {}
    ~Superuser() { PQfinish(m_conn); }
    Superuser(const Superuser &) = delete;
    Superuser &operator=(const Superuser &) = delete;

    [[nodiscard]] bool connected() const { return PQstatus(m_conn) == CONNECTION_OK; }

    // Runs a statement; returns its first value, one line per row of the first column when `lines` is given.
    // Exits with the server's message when the statement fails: a bench half seeded measures nothing.
    std::string run(const std::string &sql, const std::vector<std::string> &values = {},
                    std::vector<std::string> *lines = nullptr)
    {
        std::vector<const char *> params;
        for (const std::string &value : values)
            params.push_back(value.c_str());
        PGresult *result =
            PQexecParams(m_conn, sql.c_str(), int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "tenant_scale_bench: %s\n  in: %.200s\n", PQerrorMessage(m_conn), sql.c_str());
            std::exit(1);
        }
        for (int row = 0; lines && row < PQntuples(result); ++row)
            lines->emplace_back(PQgetvalue(result, row, 0));
        std::string first = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        PQclear(result);
        return first;
    }

private:
    PGconn *m_conn;
};

// Companies for the users of the array, each with `stores` stores and `staff` staff members (the owner first),
// every member linked to the company's first store.
void addCompanies(Superuser &db, const std::string &users, int stores, int staff)
{
    db.run("INSERT INTO public.companies (user_id, name) SELECT u, 'Bench ' || u FROM unnest($1::uuid[]) u", {users});
    db.run("INSERT INTO public.stores (company_id, name, address) SELECT c.id, 'Negozio ' || i, 'Via ' || i"
           " FROM public.companies c CROSS JOIN generate_series(1, $2::int) i WHERE c.user_id = ANY ($1::uuid[])",
           {users, std::to_string(stores)});
    db.run("INSERT INTO public.staff_members (company_id, user_id, name, system_role) "
           "SELECT c.id, c.user_id, 'Titolare', 'admin' FROM public.companies c WHERE c.user_id = ANY ($1::uuid[])",
           {users});
    db.run("INSERT INTO public.staff_members (company_id, name) SELECT c.id, 'Addetto ' || i"
           " FROM public.companies c CROSS JOIN generate_series(2, $2::int) i WHERE c.user_id = ANY ($1::uuid[])",
           {users, std::to_string(staff)});
    db.run("INSERT INTO public.staff_in_stores (staff_member_id, store_id) "
           "SELECT m.id, (SELECT s.id FROM public.stores s WHERE s.company_id = m.company_id LIMIT 1) "
           "FROM public.staff_members m WHERE m.company_id = ANY (array(SELECT c.id FROM public.companies c "
           "WHERE c.user_id = ANY ($1::uuid[])))",
           {users});
}

// Other tenants, users included; returns the array of their users.
std::string addOtherTenants(Superuser &db, int tenants, int stores)
{
    const std::string users =
        db.run("SELECT array_agg(gen_random_uuid())::text FROM generate_series(1, $1::int)", {std::to_string(tenants)});
    db.run("INSERT INTO auth.users (id, email) SELECT u, 'tenant-scale-' || u || '@bench.invalid'"
           " FROM unnest($1::uuid[]) u",
           {users});
    addCompanies(db, users, stores, kOtherStaff);
    return users;
}

void removeOtherTenants(Superuser &db, const std::string &users)
{
    db.run("DELETE FROM public.companies WHERE user_id = ANY ($1::uuid[])", {users});
    db.run("DELETE FROM auth.users WHERE id = ANY ($1::uuid[])", {users});
}

// Statistics and visibility as the database's own maintenance would leave them.
void settle(Superuser &db)
{
    for (const char *table : {"public.companies", "public.stores", "public.staff_members", "public.staff_in_stores"})
        db.run(std::string("VACUUM ANALYZE ") + table);
}

// Median milliseconds per read of a phase, the reads taking turns.
std::vector<double> timePhase(quint16 port, const std::vector<QByteArray> &requests)
{
    StackHttpClient client(port);
    std::vector<std::vector<double>> times(requests.size());
    for (int round = 0; round < kWarmUp + kRounds; ++round) {
        for (size_t i = 0; i < requests.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (client.exchange(requests[i]) != 200) {
                std::fprintf(stderr, "tenant_scale_bench: %s failed\n", kReads[i].name);
                std::exit(1);
            }
            if (round >= kWarmUp)
                times[i].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::vector<double> medians;
    for (std::vector<double> &each : times) {
        std::nth_element(each.begin(), each.begin() + each.size() / 2, each.end());
        medians.push_back(each[each.size() / 2]);
    }
    return medians;
}

// The plan of the statement the gateway runs for the staff list, as the owner, in the crowded database.
std::vector<std::string> staffListPlan(Superuser &db, const GatewayConfig &config, const StackUser &user,
                                       const std::string &companyId)
{
    PgPool pool(config.conninfo(), 1);
    const std::shared_ptr<const rest::SchemaCache> cache = QCoro::waitFor(rest::loadSchemaCache(pool));
    const QByteArray path = QByteArray(kReads[2].path).replace("{company}", QByteArray::fromStdString(companyId));
    const DirectStatement direct = directStatement(
        config, *cache,
        restRequest("GET", path, {{"apikey", config.anonKey}, {"Authorization", "Bearer " + user.accessToken}}));
    std::vector<std::string> values;
    for (const auto &param : direct.statement.params)
        values.push_back(param.value_or(QByteArray()).toStdString());
    std::vector<std::string> plan;
    db.run("BEGIN");
    db.run("SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
           "set_config('request.jwt.claim.sub', $3, true), set_config('search_path', 'public, extensions', true)",
           {direct.identity.role.toStdString(), direct.identity.claimsJson.toStdString(), user.id.toStdString()});
    db.run("EXPLAIN (ANALYZE, COSTS OFF, SUMMARY ON) " + direct.statement.sql.toStdString(), values, &plan);
    db.run("ROLLBACK");
    return plan;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int others = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int storesPerOther = argc > 2 ? std::atoi(argv[2]) : 10;
    QString dir = qEnvironmentVariable("KORVAN_STACK_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(".stack");
    GatewayConfig config;
    std::optional<StackUser> user;
    try {
        config = loadGatewayConfig(dir, {});
        if (StackHttpClient(config.port).exchange("GET /health HTTP/1.1\r\nHost: x\r\n\r\n") == 200)
            user = createStackUser(config.port, config.serviceKey, config.anonKey);
    } catch (const std::exception &) {
    }
    const QString socketDir = korvan::stack::readEnvFile(dir + QStringLiteral("/stack.env"))
                                  .value(QStringLiteral("KORVAN_PG_SOCKET_DIR"), dir + "/run");
    Superuser db("host='" + socketDir.toUtf8() + "' port=" + QByteArray::number(config.pgPort) +
                 " user=postgres dbname=korvan connect_timeout=5");
    if (!user || !db.connected()) {
        std::printf("tenant_scale_bench: local stack not running in %s, skipped\n", qPrintable(dir));
        return 0;
    }

    addCompanies(db, "{" + user->id.toStdString() + "}", kStores, kStaff);
    const std::string companyId =
        db.run("SELECT id::text FROM public.companies WHERE user_id = $1", {user->id.toStdString()});
    const StackHeaders headers{{"apikey", config.anonKey}, {"Authorization", "Bearer " + user->accessToken}};
    std::vector<QByteArray> requests;
    for (const Read &read : kReads)
        requests.push_back(stackRequestText(
            "GET", QByteArray(read.path).replace("{company}", QByteArray::fromStdString(companyId)), headers));

    settle(db);
    const std::vector<double> aloneBefore = timePhase(config.port, requests);
    std::printf("adding %d other tenants with %d stores and %d staff each...\n", others, storesPerOther, kOtherStaff);
    const std::string otherUsers = addOtherTenants(db, others, storesPerOther);
    settle(db);
    const std::vector<double> crowded = timePhase(config.port, requests);
    const std::vector<std::string> plan = staffListPlan(db, config, *user, companyId);
    std::printf("removing them...\n");
    removeOtherTenants(db, otherUsers);
    settle(db);
    const std::vector<double> aloneAfter = timePhase(config.port, requests);
    db.run("DELETE FROM public.companies WHERE id = $1", {companyId});
    deleteStackUser(config.port, config.serviceKey, user->id);

    std::printf("%-34s %16s %12s %16s\n", "read through the gateway", "alone before ms", "crowded ms",
                "alone after ms");
    for (size_t i = 0; i < crowded.size(); ++i)
        std::printf("%-34s %16.3f %12.3f %16.3f\n", kReads[i].name, aloneBefore[i], crowded[i], aloneAfter[i]);
    for (size_t i = 0; i < crowded.size(); ++i)
        std::printf("RATIO %s %.2f goal <=2\n", kReads[i].figure, crowded[i] / ((aloneBefore[i] + aloneAfter[i]) / 2));
    std::printf("\nthe staff list as the gateway runs it, in the crowded database, as the owner:\n");
    for (const std::string &line : plan)
        std::printf("  %s\n", line.c_str());
    return 0;
}

// Does a tenant pay for the other tenants' rows? Times, as a signed-in tenant user under the access rules
// (the role and claims set the way the gateway sets them), the tenant's 100-store list, its 200-member
// staff list with their store links, and the session's store read, first in a database holding only
// that tenant and then with many other tenants' rows beside it. Prints the median times and the ratio
// full/alone (the aim is 2 or less) and the plan of the staff list. Everything is written in one
// transaction that is rolled back, so the stack is left as it was (and the planner works from the
// tables' sizes, not from statistics: the gateway's role may not ANALYZE).
// Needs a running local stack (scripts/stack.sh start); skips cleanly otherwise.
// Usage: tenant_scale_bench [other tenants, default 10000] [stores per other tenant, default 100]
//        (KORVAN_STACK_DIR selects the stack)
#include "common/gateway_config.h"

#include <QHash>

#include <libpq-fe.h>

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
constexpr int kRuns = 200;

struct Query
{
    const char *name;
    const char *sql; // $1 is the tenant's company
};

// The reads as the gateway builds them: rows aggregated to JSON, the embeds as correlated subqueries.
const Query kQueries[] = {
    {"stores list (access rules only)",
     "SELECT coalesce(json_agg(_t), '[]')::text FROM (SELECT * FROM public.stores ORDER BY name DESC) _t "
     "WHERE $1::uuid IS NOT NULL"},
    {"session's active stores",
     "SELECT coalesce(json_agg(_t), '[]')::text FROM (SELECT * FROM public.stores WHERE company_id = $1 "
     "AND is_active ORDER BY name DESC) _t"},
    {"staff list with store links",
     "SELECT coalesce(json_agg(_t), '[]')::text FROM (SELECT m.*, (SELECT coalesce(json_agg(_l), '[]') FROM "
     "(SELECT l.*, (SELECT row_to_json(_s) FROM (SELECT s.* FROM public.stores s WHERE s.id = l.store_id) _s) AS stores "
     "FROM public.staff_in_stores l WHERE l.staff_member_id = m.id) _l) AS store_assignments "
     "FROM public.staff_members m WHERE m.company_id = $1 ORDER BY m.name) _t"},
};

class Session final
{
public:
    explicit Session(const std::string &conninfo) : m_conn(PQconnectdb(conninfo.c_str())) {}
    ~Session() { PQfinish(m_conn); }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    [[nodiscard]] bool connected() const { return PQstatus(m_conn) == CONNECTION_OK; }

    // Runs a statement; returns its first value.
    std::string run(const std::string &sql, const std::vector<std::string> &values = {})
    {
        PGresult *result = exec(sql, values);
        std::string first = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        PQclear(result);
        return first;
    }

    // All lines of a one-column result (EXPLAIN).
    std::vector<std::string> lines(const std::string &sql, const std::vector<std::string> &values)
    {
        PGresult *result = exec(sql, values);
        std::vector<std::string> out;
        for (int row = 0; row < PQntuples(result); ++row)
            out.emplace_back(PQgetvalue(result, row, 0));
        PQclear(result);
        return out;
    }

private:
    // Exits with the server's message when the statement fails: a bench half seeded measures nothing.
    PGresult *exec(const std::string &sql, const std::vector<std::string> &values)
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
        return result;
    }

    PGconn *m_conn;
};

// Users are the auth service's, the rest is written with the service role (which bypasses the rules and
// cannot read the users): the new users' ids travel as one array. Returns that array.
std::string addTenants(Session &db, int tenants, int stores, int staff, const std::string &tag)
{
    const std::string users =
        db.run("SELECT array_agg(gen_random_uuid())::text FROM generate_series(1, $1::int)", {std::to_string(tenants)});
    db.run("SET LOCAL ROLE supabase_auth_admin");
    db.run("INSERT INTO auth.users (id, email) SELECT u, $2 || '-' || u || '@bench.invalid' FROM unnest($1::uuid[]) u",
           {users, tag});
    db.run("SET LOCAL ROLE service_role");
    db.run("INSERT INTO public.companies (user_id, name) SELECT u, 'Bench ' || u FROM unnest($1::uuid[]) u", {users});
    db.run("INSERT INTO public.stores (company_id, name, address) SELECT c.id, 'Negozio ' || i, 'Via ' || i"
           " FROM public.companies c CROSS JOIN generate_series(1, $2::int) i WHERE c.user_id = ANY ($1::uuid[])",
           {users, std::to_string(stores)});
    // The owner's own staff row first, then the colleagues, each linked to one store of the company.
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
    db.run("RESET ROLE");
    return users;
}

// As the tenant's owner, the way the gateway opens a request.
void actAs(Session &db, const std::string &userId)
{
    db.run("SELECT set_config('role', 'authenticated', true), set_config('request.jwt.claims', $1, true), "
           "set_config('request.jwt.claim.sub', $2, true)",
           {"{\"sub\":\"" + userId + "\",\"role\":\"authenticated\"}", userId});
}

double medianMs(Session &db, const Query &query, const std::string &companyId)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns + 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        db.run(query.sql, {companyId});
        if (i >= 20)
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

std::vector<double> timeAll(Session &db, const std::string &userId, const std::string &companyId)
{
    actAs(db, userId);
    std::vector<double> medians;
    for (const Query &query : kQueries)
        medians.push_back(medianMs(db, query, companyId));
    db.run("RESET ROLE");
    return medians;
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int others = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int storesPerOther = argc > 2 ? std::atoi(argv[2]) : 100;
    QString dir = qEnvironmentVariable("KORVAN_STACK_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(".stack");
    QHash<QString, QString> values = readEnvFile(dir + QStringLiteral("/stack.env"));
    values.insert(readEnvFile(dir + QStringLiteral("/secrets.env")));
    const std::string conninfo =
        QStringLiteral("host=127.0.0.1 port=%1 dbname=korvan user=authenticator password=%2")
            .arg(values.value(QStringLiteral("KORVAN_PG_PORT")), values.value(QStringLiteral("KORVAN_DB_PASSWORD")))
            .toStdString();
    Session db(conninfo);
    if (values.value(QStringLiteral("KORVAN_PG_PORT")).isEmpty() || !db.connected()) {
        std::printf("tenant_scale_bench: local stack not running in %s, skipped\n", qPrintable(dir));
        return 0;
    }

    db.run("BEGIN");
    const std::string tag = "tenant-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::string users = addTenants(db, 1, kStores, kStaff, tag);
    db.run("SET LOCAL ROLE service_role");
    const std::string userId = db.run("SELECT (($1::uuid[])[1])::text", {users});
    const std::string companyId = db.run("SELECT id::text FROM public.companies WHERE user_id = $1", {userId});
    db.run("RESET ROLE");
    const std::vector<double> alone = timeAll(db, userId, companyId);

    std::printf("adding %d other tenants with %d stores and %d staff each...\n", others, storesPerOther, kStaff / 10);
    addTenants(db, others, storesPerOther, kStaff / 10, tag + "-other");
    const std::vector<double> full = timeAll(db, userId, companyId);

    std::printf("%-34s %12s %12s %8s\n", "read (median of 200)", "alone ms", "full ms", "ratio");
    for (size_t i = 0; i < alone.size(); ++i)
        std::printf("%-34s %12.3f %12.3f %8.2f\n", kQueries[i].name, alone[i], full[i], full[i] / alone[i]);

    actAs(db, userId);
    std::printf("\nstaff list in the full database:\n");
    for (const std::string &line :
         db.lines(std::string("EXPLAIN (ANALYZE, COSTS OFF, SUMMARY ON) ") + kQueries[2].sql, {companyId}))
        std::printf("  %s\n", line.c_str());
    db.run("ROLLBACK");
    return 0;
}

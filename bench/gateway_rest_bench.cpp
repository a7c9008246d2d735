// A typical list read with two embeds, through the gateway's /rest/v1 and as the same SQL straight over libpq,
// at 1 and 16 concurrent clients. Prints requests/s and the ratio gateway/direct (the aim is 0.5 or more).
// Needs a running local stack (scripts/stack.sh start) with the REST test tables; skips cleanly otherwise.
// Usage: gateway_rest_bench [seconds per run, default 3]   (KORVAN_STACK_DIR selects the stack)
#include "common/gateway_config.h"

#include <QHash>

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

const char *const kPath =
    "/rest/v1/rest_test_children?select=id,label,amount,parent:rest_test_parents!rest_test_children_parent_fkey(id,name),"
    "backup:rest_test_parents!rest_test_children_backup_fkey(id,name)&owner_id=eq.00000000-0000-0000-0000-00000000be4c"
    "&order=id&limit=50";

// What the gateway builds for kPath, run directly.
const char *const kSql =
    "SELECT NULL::bigint, pg_catalog.count(*), coalesce(json_agg(_t), '[]')::text FROM (SELECT \"_k0\".\"id\" AS \"id\", "
    "\"_k0\".\"label\" AS \"label\", \"_k0\".\"amount\" AS \"amount\", (SELECT row_to_json(_e) FROM (SELECT \"_k1\".\"id\" AS "
    "\"id\", \"_k1\".\"name\" AS \"name\" FROM \"public\".\"rest_test_parents\" \"_k1\" WHERE \"_k1\".\"id\" = \"_k0\".\"parent_id\" "
    "LIMIT 1) _e) AS \"parent\", (SELECT row_to_json(_e) FROM (SELECT \"_k2\".\"id\" AS \"id\", \"_k2\".\"name\" AS \"name\" FROM "
    "\"public\".\"rest_test_parents\" \"_k2\" WHERE \"_k2\".\"id\" = \"_k0\".\"backup_id\" LIMIT 1) _e) AS \"backup\" FROM "
    "\"public\".\"rest_test_children\" \"_k0\" WHERE \"_k0\".\"owner_id\" = $1 ORDER BY \"_k0\".\"id\" ASC LIMIT $2) _t";
const char *const kOwner = "00000000-0000-0000-0000-00000000be4c";

struct Stack {
    quint16 gatewayPort = 0;
    std::string conninfo;
    std::string serviceKey;
};

PGconn *connect(const Stack &stack)
{
    PGconn *conn = PQconnectdb(stack.conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn);
        return nullptr;
    }
    PQclear(PQexec(conn, "SET ROLE service_role"));
    return conn;
}

bool seed(const Stack &stack)
{
    PGconn *conn = connect(stack);
    if (!conn)
        return false;
    const char *params[] = {kOwner};
    PQclear(PQexecParams(conn, "DELETE FROM public.rest_test_parents WHERE owner_id = $1", 1, nullptr, params, nullptr,
                         nullptr, 0));
    PGresult *result = PQexecParams(
        conn,
        "WITH parents AS (INSERT INTO public.rest_test_parents (owner_id, name, rank) "
        "  SELECT $1, 'bench-' || i, i FROM generate_series(1, 20) i RETURNING id) "
        "INSERT INTO public.rest_test_children (owner_id, parent_id, backup_id, label, amount, position) "
        "SELECT $1, p.id, p.id, 'child-' || p.id || '-' || j, j * 1.5, j FROM parents p, generate_series(1, 5) j",
        1, nullptr, params, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok)
        std::fprintf(stderr, "seeding failed: %s", PQerrorMessage(conn));
    PQclear(result);
    PQfinish(conn);
    return ok;
}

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

    // Returns the status, or 0 when the connection failed.
    int get(const std::string &request)
    {
        if (m_socket < 0 || ::send(m_socket, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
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
                const size_t bodyBytes = length < headerEnd ? std::strtoul(buffer.c_str() + length + 16, nullptr, 10) : 0;
                needed = headerEnd + 4 + bodyBytes;
            }
        }
        return std::atoi(buffer.c_str() + 9);
    }

private:
    int m_socket = -1;
};

template<typename Work>
double measure(int clients, double seconds, Work work)
{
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
    return failed ? -1 : double(done) / elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    QString dir = qEnvironmentVariable("KORVAN_STACK_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(".stack");
    QHash<QString, QString> values = readEnvFile(dir + QStringLiteral("/stack.env"));
    values.insert(readEnvFile(dir + QStringLiteral("/secrets.env")));
    Stack stack;
    stack.gatewayPort = quint16(values.value(QStringLiteral("KORVAN_GATEWAY_PORT")).toUInt());
    stack.serviceKey = values.value(QStringLiteral("SUPABASE_SERVICE_KEY")).toStdString();
    stack.conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname=korvan user=authenticator password=%2")
                         .arg(values.value(QStringLiteral("KORVAN_PG_PORT")), values.value(QStringLiteral("KORVAN_DB_PASSWORD")))
                         .toStdString();
    if (stack.gatewayPort == 0 || stack.serviceKey.empty() || HttpClient(stack.gatewayPort).get("GET /health HTTP/1.1\r\nHost: x\r\n\r\n") != 200
        || !seed(stack)) {
        std::printf("gateway_rest_bench: local stack not running in %s, skipped\n", qPrintable(dir));
        return 0;
    }

    const std::string request = std::string("GET ") + kPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + stack.serviceKey
                                + "\r\nAuthorization: Bearer " + stack.serviceKey + "\r\n\r\n";
    const auto viaGateway = [&](auto until, std::atomic<long> &done, std::atomic<bool> &failed) {
        HttpClient client(stack.gatewayPort);
        while (std::chrono::steady_clock::now() < until) {
            if (client.get(request) != 200) {
                failed = true;
                return;
            }
            ++done;
        }
    };
    const auto direct = [&](auto until, std::atomic<long> &done, std::atomic<bool> &failed) {
        PGconn *conn = connect(stack);
        const char *params[] = {kOwner, "50"};
        while (conn && std::chrono::steady_clock::now() < until) {
            PGresult *result = PQexecParams(conn, kSql, 2, nullptr, params, nullptr, nullptr, 0);
            const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
            PQclear(result);
            if (!ok) {
                failed = true;
                break;
            }
            ++done;
        }
        failed = failed || !conn;
        PQfinish(conn);
    };

    std::printf("%-8s %14s %14s %8s\n", "clients", "gateway req/s", "direct req/s", "ratio");
    for (const int clients : {1, 16}) {
        const double gateway = measure(clients, seconds, viaGateway);
        const double plain = measure(clients, seconds, direct);
        if (gateway < 0 || plain < 0) {
            std::printf("gateway_rest_bench: requests failed at %d clients\n", clients);
            return 1;
        }
        std::printf("%-8d %14.0f %14.0f %8.2f\n", clients, gateway, plain, gateway / plain);
    }
    return 0;
}

// Insert-to-subscriber latency of the realtime service: 50 websocket subscribers on loopback follow the inserts
// into a published table, while another thread inserts rows at a steady pace. Each row carries the moment its
// insert was sent; each subscriber notes when the change reached it. Prints p50, p99 and the maximum for each
// protocol version in three cases:
// - "one user": all subscribers signed in as one user, every row goes to all (one visibility check per change);
// - "50 owners": 50 different users, each row owned by one of them and sent to that one only;
// - "shop": a shop's day, 50 staff of one company (the owner and 49 clerks) following the company's customers,
//   each allowed to see every row, while a clerk registers customers through /rest/v1.
// The aim is a p99 of 10 ms or less; the shop case's p99 is printed as a RATIO line per version, so a script
// can check it. Beside the latencies, the CPU time the gateway and the database server spent per insert, which
// moves much less with the machine's other load.
// Needs a running local stack with the test fixtures (KORVAN_STACK_FIXTURES=1); skips cleanly otherwise. The
// shop's company and users are removed at the end.
// Usage: realtime_latency_bench [inserts per run, default 200]   (KORVAN_STACK_DIR selects the stack)
#include "stack_cpu.h"
#include "stack_http.h"

#include "common/jwt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

#include <libpq-fe.h>
#include <stack_settings/stack_settings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace korvan::gateway;

namespace {

constexpr int kSubscribers = 50;
constexpr int kWarmupInserts = 20;
constexpr auto kInsertPause = std::chrono::milliseconds(10);
constexpr int kRunTimeoutMs = 60'000;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Stack
{
    StackProcesses servers;
    QString socketUrl;
    QByteArray jwtSecret;
    QByteArray conninfo;
    quint16 port = 0;
    QByteArray anonKey;
};

std::optional<Stack> loadStack()
{
    QString dir = qEnvironmentVariable("KORVAN_STACK_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(".stack");
    const QHash<QString, QString> values = korvan::stack::readStackSettings(dir);
    const QString port = values.value(QStringLiteral("KORVAN_GATEWAY_PORT"));
    if (port.isEmpty() || values.value(QStringLiteral("KORVAN_JWT_SECRET")).isEmpty())
        return std::nullopt;
    return Stack{
        StackProcesses::of(dir),
        QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket?vsn=%2&apikey=%3")
            .arg(port, QStringLiteral("%1"), values.value(QStringLiteral("SUPABASE_ANON_KEY"))),
        values.value(QStringLiteral("KORVAN_JWT_SECRET")).toUtf8(),
        QStringLiteral("host=127.0.0.1 port=%1 dbname=korvan user=authenticator password=%2")
            .arg(values.value(QStringLiteral("KORVAN_PG_PORT")), values.value(QStringLiteral("KORVAN_DB_PASSWORD")))
            .toUtf8(),
        port.toUShort(),
        values.value(QStringLiteral("SUPABASE_ANON_KEY")).toUtf8()};
}

QJsonObject userClaims(const QString &id)
{
    return {{"sub", id}, {"role", "authenticated"}, {"exp", double(QDateTime::currentSecsSinceEpoch() + 3600)}};
}

// What the subscribers follow, and the column of each row that carries the moment its insert was sent.
struct Watch
{
    QString schema;
    QString table;
    QString filter; // empty: every row of the table
    QString stampColumn;
};

// Inserts as each of the owners in turn, so that every subscriber is sent every row it may see: with one owner
// every row goes to all, with one owner per subscriber each row goes to its owner's subscriber only.
bool insertRows(const QByteArray &conninfo, const QStringList &owners, int count, std::atomic<bool> &stop)
{
    PGconn *conn = PQconnectdb(conninfo.constData());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    // The service role writes any owner's rows; the subscribers' own policies still decide who hears of them.
    PQclear(PQexec(conn, "SET ROLE service_role"));
    for (int i = 0; ok && i < count && !stop; ++i) {
        const QByteArray ownerId = owners[i % owners.size()].toUtf8();
        const QByteArray sentAt = QByteArray::number(nowNs());
        const char *params[] = {ownerId.constData(), sentAt.constData()};
        PGresult *result =
            PQexecParams(conn, "INSERT INTO korvan_test.realtime_items (owner_id, label) VALUES ($1, $2)", 2, nullptr,
                         params, nullptr, nullptr, 0);
        ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok)
            std::fprintf(stderr, "insert failed: %s", PQerrorMessage(conn));
        PQclear(result);
        std::this_thread::sleep_for(kInsertPause);
    }
    PQfinish(conn);
    return ok;
}

// Runs one statement; the first value of its first row, or nothing when it failed.
std::optional<QByteArray> sqlValue(PGconn *conn, const char *sql, const QList<QByteArray> &values = {})
{
    std::vector<const char *> params;
    for (const QByteArray &value : values)
        params.push_back(value.constData());
    PGresult *result = PQexecParams(conn, sql, int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    std::optional<QByteArray> first;
    if (status == PGRES_TUPLES_OK && PQntuples(result) > 0)
        first = QByteArray(PQgetvalue(result, 0, 0));
    else if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        first = QByteArray();
    else
        std::fprintf(stderr, "realtime_latency_bench: %s", PQerrorMessage(conn));
    PQclear(result);
    return first;
}

// A company with its owner and 49 clerks, each a signed-up user with a staff row: everyone may see every
// customer of the company. Written straight into the database as the auth service and the service role.
struct Shop
{
    QByteArray companyId;
    QStringList users; // the owner first
};

std::optional<Shop> openShop(const QByteArray &conninfo)
{
    PGconn *conn = PQconnectdb(conninfo.constData());
    std::optional<QByteArray> users;
    std::optional<QByteArray> company;
    if (PQstatus(conn) == CONNECTION_OK &&
        (users = sqlValue(conn, "SELECT array_agg(gen_random_uuid())::text FROM generate_series(1, $1::int)",
                          {QByteArray::number(kSubscribers)})) &&
        sqlValue(conn, "SET ROLE supabase_auth_admin") &&
        sqlValue(
            conn,
            "INSERT INTO auth.users (id, email) SELECT u, 'shop-' || u || '@bench.invalid' FROM unnest($1::uuid[]) u",
            {*users}) &&
        sqlValue(conn, "SET ROLE service_role") &&
        (company = sqlValue(conn,
                            "INSERT INTO public.companies (user_id, name) VALUES (($1::uuid[])[1], 'Bench shop') "
                            "RETURNING id",
                            {*users})) &&
        sqlValue(conn,
                 "INSERT INTO public.staff_members (company_id, user_id, name, system_role, has_joined) "
                 "SELECT $2, u, 'Addetto ' || n, CASE WHEN n = 1 THEN 'admin' ELSE 'user' END, true "
                 "FROM unnest($1::uuid[]) WITH ORDINALITY AS staff(u, n)",
                 {*users, *company})) {
        PQfinish(conn);
        return Shop{*company, QString::fromUtf8(users->mid(1, users->size() - 2)).split(u',')};
    }
    PQfinish(conn);
    return std::nullopt;
}

void closeShop(const QByteArray &conninfo, const Shop &shop)
{
    PGconn *conn = PQconnectdb(conninfo.constData());
    const QByteArray users = '{' + shop.users.join(u',').toUtf8() + '}';
    if (PQstatus(conn) == CONNECTION_OK && sqlValue(conn, "SET ROLE service_role"))
        sqlValue(conn, "DELETE FROM public.companies WHERE id = $1", {shop.companyId});
    if (PQstatus(conn) == CONNECTION_OK && sqlValue(conn, "SET ROLE supabase_auth_admin"))
        sqlValue(conn, "DELETE FROM auth.users WHERE id = ANY ($1::uuid[])", {users});
    PQfinish(conn);
}

// A clerk registers customers at the counter, through /rest/v1 as the program does.
bool registerCustomers(const Stack &stack, const Shop &shop, const QByteArray &clerkToken, int count,
                       std::atomic<bool> &stop)
{
    StackHttpClient client(stack.port);
    const StackHeaders headers{{"apikey", stack.anonKey},
                               {"Authorization", "Bearer " + clerkToken},
                               {"Content-Type", "application/json"},
                               {"Prefer", "return=minimal"}};
    bool ok = true;
    for (int i = 0; ok && i < count && !stop; ++i) {
        const QByteArray body =
            R"({"company_id":")" + shop.companyId + R"(","name":")" + QByteArray::number(nowNs()) + "\"}";
        QByteArray answer;
        ok = client.exchange(stackRequestText("POST", "/rest/v1/customers", headers, body), &answer) == 201;
        if (!ok)
            std::fprintf(stderr, "customer insert failed: %s\n", answer.constData());
        std::this_thread::sleep_for(kInsertPause);
    }
    return ok;
}

// One subscriber: joins a postgres_changes channel for INSERTs on the watched table and notes each change's
// latency.
class Subscriber final : public QObject
{
public:
    Subscriber(const QString &url, const QString &vsn, const QByteArray &token, Watch watch, QObject *parent)
        : QObject(parent), m_vsn(vsn), m_token(token), m_watch(std::move(watch))
    {
        connect(&m_socket, &QWebSocket::connected, this, [this] { join(); });
        connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) { receive(text); });
        m_socket.open(QUrl(url.arg(vsn)));
    }

    // The first changes only warm the path up and are left out of the figures.
    void skipFirst(int count) { m_skip = count; }
    [[nodiscard]] bool joined() const { return m_joined; }
    [[nodiscard]] const std::vector<double> &latenciesMs() const { return m_latenciesMs; }
    [[nodiscard]] int changes() const { return m_changes; }

private:
    void join()
    {
        QJsonObject binding{{"event", "INSERT"}, {"schema", m_watch.schema}, {"table", m_watch.table}};
        if (!m_watch.filter.isEmpty())
            binding.insert("filter", m_watch.filter);
        const QJsonObject payload{{"config", QJsonObject{{"postgres_changes", QJsonArray{binding}},
                                                         {"presence", QJsonObject{{"enabled", false}}}}},
                                  {"access_token", QString::fromUtf8(m_token)}};
        const QString topic = "realtime:bench-" + QUuid::createUuid().toString(QUuid::Id128).left(8);
        const QJsonDocument frame =
            m_vsn == u"1.0.0"
                ? QJsonDocument(QJsonObject{
                      {"topic", topic}, {"event", "phx_join"}, {"payload", payload}, {"ref", "1"}, {"join_ref", "1"}})
                : QJsonDocument(QJsonArray{"1", "1", topic, "phx_join", payload});
        m_socket.sendTextMessage(QString::fromUtf8(frame.toJson(QJsonDocument::Compact)));
    }

    void receive(const QString &text)
    {
        const qint64 arrived = nowNs();
        // The 50 subscribers share this thread, where each would have a machine of its own: a change's stamp is
        // read straight from the frame, so that reading one subscriber's change does not hold up the next one's
        // arrival (parsing them whole kept the thread busy enough to fall seconds behind on a loaded machine).
        // The event, in a 1.0.0 object or as the fourth field of a 2.0.0 array.
        if (text.contains(u"\"event\":\"postgres_changes\"") || text.contains(u"\"postgres_changes\",{")) {
            ++m_changes;
            if (m_changes > m_skip)
                m_latenciesMs.push_back(double(arrived - stampOf(text)) / 1e6);
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        const QJsonObject message =
            document.isObject() ? document.object()
                                : QJsonObject{{"event", document.array().at(3)}, {"payload", document.array().at(4)}};
        const QString event = message.value("event").toString();
        if (event == u"phx_reply")
            m_joined = m_joined || message.value("payload")["status"] == "ok";
    }

    // The moment the insert was sent, from the record's stamp column (a string of digits).
    [[nodiscard]] qint64 stampOf(const QString &text) const
    {
        const QString key = u'"' + m_watch.stampColumn + QStringLiteral("\":\"");
        const qsizetype start = text.indexOf(key, text.indexOf(QStringLiteral("\"record\""))) + key.size();
        return QStringView(text).sliced(start, text.indexOf(u'"', start) - start).toLongLong();
    }

    QString m_vsn;
    QByteArray m_token;
    Watch m_watch;
    QWebSocket m_socket;
    bool m_joined = false;
    int m_changes = 0;
    int m_skip = 0;
    std::vector<double> m_latenciesMs;
};

// Runs the event loop until the condition holds or the time is up; false on time-out. Sleeps between events:
// spinning here took a whole core from the gateway and the database on the same machine.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    QTimer deadlineCheck; // wakes the wait when nothing arrives
    deadlineCheck.start(50);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

enum class Audience { oneUser, owners, shop };

const char *nameOf(Audience audience)
{
    switch (audience) {
    case Audience::oneUser:
        return "one user";
    case Audience::owners:
        return "50 owners";
    case Audience::shop:
        return "shop";
    }
    return "";
}

// One run's outcome: whether every change arrived, and its p99 in ms.
struct Outcome
{
    bool ok = false;
    double p99Ms = 0;
};

// One run: fails when the subscribers could not join or the changes did not all arrive.
Outcome run(const Stack &stack, const QString &vsn, Audience audience, int inserts)
{
    std::optional<Shop> shop;
    if (audience == Audience::shop && !(shop = openShop(stack.conninfo))) {
        std::printf("realtime_latency_bench: the shop could not be written\n");
        return {};
    }
    QObject owner;
    QStringList owners;
    std::vector<Subscriber *> subscribers;
    for (int i = 0; i < kSubscribers; ++i) {
        if (shop)
            owners << shop->users[i];
        else if (i == 0 || audience == Audience::owners)
            owners << QUuid::createUuid().toString(QUuid::WithoutBraces);
        const Watch watch = shop ? Watch{"public", "customers", "company_id=eq." + shop->companyId, "name"}
                                 : Watch{"korvan_test", "realtime_items", {}, "label"};
        subscribers.push_back(
            new Subscriber(stack.socketUrl, vsn, signJwt(userClaims(owners.last()), stack.jwtSecret), watch, &owner));
    }
    const auto allJoined = [&] {
        return std::all_of(subscribers.begin(), subscribers.end(), [](auto *s) { return s->joined(); });
    };
    if (!waitUntil(allJoined, 10'000)) {
        std::printf("realtime_latency_bench: the subscribers did not all join\n");
        if (shop)
            closeShop(stack.conninfo, *shop);
        return {};
    }
    // Each subscriber sees every row, except with one owner per subscriber: one row in owners.size() then.
    const int total = kWarmupInserts + inserts;
    const bool split = audience == Audience::owners;
    const int perSubscriber = split ? total / int(owners.size()) : total;
    const int warmupPerSubscriber = split ? kWarmupInserts / int(owners.size()) : kWarmupInserts;
    for (Subscriber *subscriber : subscribers)
        subscriber->skipFirst(warmupPerSubscriber);
    std::atomic<bool> stop{false};
    std::atomic<bool> inserted{false};
    const QByteArray clerkToken = shop ? signJwt(userClaims(shop->users.last()), stack.jwtSecret) : QByteArray();
    const StackCpu before = stack.servers.cpuSeconds();
    std::thread inserter([&] {
        inserted = shop ? registerCustomers(stack, *shop, clerkToken, total, stop)
                        : insertRows(stack.conninfo, owners, total, stop);
    });
    const bool arrived = waitUntil(
        [&] {
            return std::all_of(subscribers.begin(), subscribers.end(),
                               [&](auto *s) { return s->changes() >= perSubscriber; });
        },
        kRunTimeoutMs);
    stop = true;
    inserter.join();
    const StackCpu used = stack.servers.cpuSeconds() - before;
    std::vector<double> latencies;
    for (Subscriber *subscriber : subscribers)
        latencies.insert(latencies.end(), subscriber->latenciesMs().begin(), subscriber->latenciesMs().end());
    const Outcome outcome{arrived && inserted, percentile(latencies, 0.99)};
    std::printf("%-7s %-10s %9zu %9.2f %9.2f %9.2f %11.0f %11.0f%s\n", qPrintable(vsn), nameOf(audience),
                latencies.size(), percentile(latencies, 0.50), outcome.p99Ms, percentile(latencies, 1.0),
                used.gateway * 1e6 / total, used.database * 1e6 / total, outcome.ok ? "" : "   (changes missing)");
    if (shop)
        closeShop(stack.conninfo, *shop);
    return outcome;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int inserts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::optional<Stack> stack = loadStack();
    if (!stack) {
        std::printf("realtime_latency_bench: local stack not found, skipped\n");
        return 0;
    }
    std::printf(
        "%d subscribers, %d inserts %lld ms apart; latency from insert sent to change received, in ms; CPU time "
        "per insert, in us\n",
        kSubscribers, inserts, qint64(kInsertPause.count()));
    std::printf("%-7s %-10s %9s %9s %9s %9s %11s %11s\n", "vsn", "identity", "samples", "p50", "p99", "max",
                "gateway CPU", "database CPU");
    bool ok = true;
    QStringList ratios;
    for (const QString &vsn : {QStringLiteral("1.0.0"), QStringLiteral("2.0.0")}) {
        for (const Audience audience : {Audience::oneUser, Audience::owners, Audience::shop}) {
            const Outcome outcome = run(*stack, vsn, audience, inserts);
            ok = outcome.ok && ok;
            if (audience == Audience::shop && outcome.ok)
                ratios << QStringLiteral("RATIO realtime_shop_p99_ms_v%1 %2 goal <=10")
                              .arg(vsn.left(1))
                              .arg(outcome.p99Ms, 0, 'f', 2);
        }
    }
    for (const QString &line : ratios)
        std::printf("%s\n", qPrintable(line));
    return ok ? 0 : 1;
}

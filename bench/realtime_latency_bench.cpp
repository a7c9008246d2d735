// Insert-to-subscriber latency of the realtime service: 50 websocket subscribers on loopback follow the inserts
// into a published table, while another thread inserts rows at a steady pace over libpq. Each row carries the
// moment its INSERT was sent; each subscriber notes when the change reached it. Prints p50, p99 and the maximum
// for each protocol version, once with all subscribers signed in as one user (one visibility check per change)
// and once as 50 different users (50 checks). The aim is a p99 of 10 ms or less. Beside the latencies, the CPU
// time the gateway and the database server spent per insert, which moves much less with the machine's other load.
// Needs a running local stack with the test fixtures (KORVAN_STACK_FIXTURES=1); skips cleanly otherwise.
// Usage: realtime_latency_bench [inserts per run, default 200]   (KORVAN_STACK_DIR selects the stack)
#include "stack_cpu.h"

#include "common/gateway_config.h"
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
};

std::optional<Stack> loadStack()
{
    QString dir = qEnvironmentVariable("KORVAN_STACK_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(".stack");
    QHash<QString, QString> values = readEnvFile(dir + QStringLiteral("/stack.env"));
    values.insert(readEnvFile(dir + QStringLiteral("/secrets.env")));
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
            .toUtf8()};
}

QJsonObject userClaims(const QString &id)
{
    return {{"sub", id}, {"role", "authenticated"}, {"exp", double(QDateTime::currentSecsSinceEpoch() + 3600)}};
}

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

// One subscriber: joins a postgres_changes channel for INSERTs on the table and notes each change's latency.
class Subscriber final : public QObject
{
public:
    Subscriber(const QString &url, const QString &vsn, const QByteArray &token, QObject *parent)
        : QObject(parent), m_vsn(vsn), m_token(token)
    {
        connect(&m_socket, &QWebSocket::connected, this, [this] { join(); });
        connect(&m_socket, &QWebSocket::textMessageReceived, this,
                [this](const QString &text) { receive(text.toUtf8()); });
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
        const QJsonObject binding{{"event", "INSERT"}, {"schema", "korvan_test"}, {"table", "realtime_items"}};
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

    void receive(const QByteArray &text)
    {
        const qint64 arrived = nowNs();
        const QJsonDocument document = QJsonDocument::fromJson(text);
        const QJsonObject message =
            document.isObject() ? document.object()
                                : QJsonObject{{"event", document.array().at(3)}, {"payload", document.array().at(4)}};
        const QString event = message.value("event").toString();
        if (event == u"phx_reply")
            m_joined = m_joined || message.value("payload")["status"] == "ok";
        if (event != u"postgres_changes")
            return;
        ++m_changes;
        const qint64 sentAt = message.value("payload")["data"]["record"]["label"].toString().toLongLong();
        if (m_changes > m_skip)
            m_latenciesMs.push_back(double(arrived - sentAt) / 1e6);
    }

    QString m_vsn;
    QByteArray m_token;
    QWebSocket m_socket;
    bool m_joined = false;
    int m_changes = 0;
    int m_skip = 0;
    std::vector<double> m_latenciesMs;
};

// Runs the event loop until the condition holds or the time is up; false on time-out.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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

// One run: returns false when the subscribers could not join or the changes did not all arrive.
bool run(const Stack &stack, const QString &vsn, bool oneUser, int inserts)
{
    QObject owner;
    QStringList owners;
    std::vector<Subscriber *> subscribers;
    for (int i = 0; i < kSubscribers; ++i) {
        if (i == 0 || !oneUser)
            owners << QUuid::createUuid().toString(QUuid::WithoutBraces);
        subscribers.push_back(
            new Subscriber(stack.socketUrl, vsn, signJwt(userClaims(owners.last()), stack.jwtSecret), &owner));
    }
    const auto allJoined = [&] {
        return std::all_of(subscribers.begin(), subscribers.end(), [](auto *s) { return s->joined(); });
    };
    if (!waitUntil(allJoined, 10'000)) {
        std::printf("realtime_latency_bench: the subscribers did not all join\n");
        return false;
    }
    // Each subscriber sees the rows of its own owner: all rows with one user, one row in owners.size() otherwise.
    const int total = kWarmupInserts + inserts;
    const int perSubscriber = oneUser ? total : total / int(owners.size());
    const int warmupPerSubscriber = oneUser ? kWarmupInserts : kWarmupInserts / int(owners.size());
    for (Subscriber *subscriber : subscribers)
        subscriber->skipFirst(warmupPerSubscriber);
    std::atomic<bool> stop{false};
    std::atomic<bool> inserted{false};
    const StackCpu before = stack.servers.cpuSeconds();
    std::thread inserter([&] { inserted = insertRows(stack.conninfo, owners, total, stop); });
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
    std::printf("%-7s %-10s %9zu %9.2f %9.2f %9.2f %11.0f %11.0f%s\n", qPrintable(vsn),
                oneUser ? "one user" : "50 users", latencies.size(), percentile(latencies, 0.50),
                percentile(latencies, 0.99), percentile(latencies, 1.0), used.gateway * 1e6 / total,
                used.database * 1e6 / total, arrived && inserted ? "" : "   (changes missing)");
    return arrived && inserted;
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
        "%d subscribers, %d inserts %lld ms apart; latency from INSERT sent to change received, in ms; CPU time "
        "per insert, in us\n",
        kSubscribers, inserts, qint64(kInsertPause.count()));
    std::printf("%-7s %-10s %9s %9s %9s %9s %11s %11s\n", "vsn", "identity", "samples", "p50", "p99", "max",
                "gateway CPU", "database CPU");
    bool ok = true;
    for (const QString &vsn : {QStringLiteral("1.0.0"), QStringLiteral("2.0.0")}) {
        for (const bool oneUser : {true, false})
            ok = run(*stack, vsn, oneUser, inserts) && ok;
    }
    return ok ? 0 : 1;
}

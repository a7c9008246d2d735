// A database that does not answer in time costs a request its answer, never the gateway: slow statements end
// at the request's deadline and are cancelled on the server, a client that hangs up takes its query with it,
// and sign-in and the health probe keep answering while REST holds every other connection. Each test runs
// its own gateway with a small pool and short time-outs.
#include "frozen_backend.h"
#include "parallel_requests.h"
#include "second_gateway.h"
#include "superuser_session.h"

#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

using namespace korvan::gateway::testing;

namespace {

constexpr int kPoolWaitMs = 400;
constexpr int kSlack = 700; // scheduling on a shared machine

// One serving thread with four connections, one of them kept for sign-in and health: REST runs three
// statements at a time.
QHash<QString, QString> limits(int statementTimeoutMs, int requestTimeoutMs)
{
    return {{"KORVAN_GATEWAY_THREADS", "1"},
            {"KORVAN_GATEWAY_POOL_SIZE", "4"},
            {"KORVAN_GATEWAY_POOL_RESERVE", "1"},
            {"KORVAN_GATEWAY_POOL_WAIT_MS", QString::number(kPoolWaitMs)},
            {"KORVAN_GATEWAY_STATEMENT_TIMEOUT_MS", QString::number(statementTimeoutMs)},
            {"KORVAN_GATEWAY_REQUEST_TIMEOUT_MS", QString::number(requestTimeoutMs)}};
}

Headers anonJson(const StackFacts &env)
{
    return {{"apikey", env.publishableKey},
            {"Authorization", "Bearer " + env.publishableKey},
            {"Content-Type", "application/json"}};
}

int backendsRunning(SuperuserSession &db, const QByteArray &pattern, const QByteArray &extraCondition = "true")
{
    return db
        .query(
            "select count(*) from pg_stat_activity where state = 'active' and pid <> pg_backend_pid() and query like '%" +
            pattern + "%' and " + extraCondition)[0][0]
        .toInt();
}

int sleepingBackends(SuperuserSession &db)
{
    return backendsRunning(db, "attack\\_test\\_sleep");
}

int startSleeps(ParallelRequests &requests, const StackFacts &env, int count, double seconds)
{
    const QByteArray body = "{\"seconds\":" + QByteArray::number(seconds) + '}';
    for (int i = 0; i < count; ++i)
        requests.start("POST", env.url + QStringLiteral("/rest/v1/rpc/attack_test_sleep"), anonJson(env), body);
    return count;
}

// A time-out answer: 504, a PostgREST-shaped body with a generic message and nothing about the server.
void expectTimeOutAnswer(const ParallelRequests::Answer &answer, const StackFacts &env, int deadlineMs)
{
    EXPECT_EQ(answer.status, 504) << answer.body.constData();
    EXPECT_LE(answer.elapsedMs, deadlineMs + kSlack);
    const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
    EXPECT_THAT(body.value("code").toString().toStdString(), testing::AnyOf("57014", "PGRST003"));
    for (const QByteArray &detail : {QByteArray("127.0.0.1"), QByteArray::number(env.pgPort), QByteArray("libpq"),
                                     QByteArray("socket"), QByteArray("server at")})
        EXPECT_FALSE(answer.body.contains(detail)) << answer.body.constData();
}

// The reserve at work: while REST holds every other connection, the probe and a password sign-in answer at once.
void expectHealthAndSignInAnswerPromptly(const StackFacts &env, const TestUser &user)
{
    QElapsedTimer meanwhile;
    meanwhile.start();
    EXPECT_EQ(send("GET", env.url + QStringLiteral("/health")).status, 200);
    const QJsonObject credentials{{"email", user.email}, {"password", user.password}};
    const Reply signIn = send("POST", env.url + QStringLiteral("/auth/v1/token?grant_type=password"),
                              {{"apikey", env.publishableKey}, {"Content-Type", "application/json"}},
                              QJsonDocument(credentials).toJson(QJsonDocument::Compact));
    EXPECT_EQ(signIn.status, 200) << signIn.body.constData();
    EXPECT_FALSE(signIn.object().value("access_token").toString().isEmpty());
    EXPECT_LT(meanwhile.elapsed(), 1000);
}

// A gateway answering at a request time-out of 1.5 s, and a table the test stalls its readers on by locking it. The
// lock holder's session ends with the test at the latest, so the stall always lifts.
struct StalledTable
{
    static constexpr int kRequestTimeoutMs = 1500;

    explicit StalledTable(const StackFacts &stack)
        : gateway(stack, limits(60000, kRequestTimeoutMs)), locker(stack), db(stack)
    {
    }
    [[nodiscard]] bool ready() const { return gateway.env() && locker.isOpen() && db.isOpen(); }
    [[nodiscard]] QString readRows() const
    {
        return gateway.url() + QStringLiteral("/rest/v1/attack_test_rows?select=id&limit=1");
    }
    void lock() { locker.query("begin; lock table public.attack_test_rows in access exclusive mode"); }
    void unlock() { locker.query("rollback"); }

    SecondGateway gateway;
    SuperuserSession locker;
    SuperuserSession db;
};

} // namespace

TEST(DatabaseTimeLimits, SlowCallsEndAtTheDeadlineAreCancelledAndSignInAndHealthStillAnswer)
{
    KORVAN_USE_STACK(stack);
    const TestUser user = StackClient(stack).createUser(QStringLiteral("attack-signin"));
    constexpr int kRequestTimeoutMs = 1500;
    SecondGateway gateway(stack, limits(60000, kRequestTimeoutMs));
    ASSERT_TRUE(gateway.env());
    const StackFacts &env = *gateway.env();
    SuperuserSession db(stack);
    ASSERT_TRUE(db.isOpen());

    ParallelRequests load;
    startSleeps(load, env, 8, 30);
    ASSERT_TRUE(waitUntil([&db] { return sleepingBackends(db) == 3; }, std::chrono::milliseconds(1000)));

    expectHealthAndSignInAnswerPromptly(env, user);

    load.waitAll(kRequestTimeoutMs + 3000);
    for (int i = 0; i < load.size(); ++i)
        expectTimeOutAnswer(load.answer(i), env, kRequestTimeoutMs);
    // Closing the connections alone would leave the sleeps running for half a minute.
    EXPECT_TRUE(waitUntil([&db] { return sleepingBackends(db) == 0; }, std::chrono::milliseconds(1000)));
}

TEST(DatabaseTimeLimits, AClientThatHangsUpTakesItsQueryWithIt)
{
    KORVAN_USE_STACK(stack);
    SecondGateway gateway(stack, limits(60000, 60000));
    ASSERT_TRUE(gateway.env());
    SuperuserSession db(stack);
    ASSERT_TRUE(db.isOpen());

    ParallelRequests call;
    startSleeps(call, *gateway.env(), 1, 30);
    ASSERT_TRUE(waitUntil([&db] { return sleepingBackends(db) == 1; }, std::chrono::milliseconds(1000)));
    call.hangUp(0);
    EXPECT_TRUE(waitUntil([&db] { return sleepingBackends(db) == 0; }, std::chrono::milliseconds(1000)));
}

TEST(DatabaseTimeLimits, TheDatabasesOwnStatementTimeOutAnswersAsATimeOut)
{
    KORVAN_USE_STACK(stack);
    constexpr int kStatementTimeoutMs = 300;
    SecondGateway gateway(stack, limits(kStatementTimeoutMs, 10000));
    ASSERT_TRUE(gateway.env());

    ParallelRequests call;
    startSleeps(call, *gateway.env(), 1, 5);
    call.waitAll(3000);
    expectTimeOutAnswer(call.answer(0), *gateway.env(), kStatementTimeoutMs);
    EXPECT_EQ(QJsonDocument::fromJson(call.answer(0).body).object().value("code").toString(), QStringLiteral("57014"));
}

TEST(DatabaseTimeLimits, AStalledTableAnswersWithinTheDeadlineAndServesAgainOnceFreed)
{
    KORVAN_USE_STACK(stack);
    StalledTable table(stack);
    ASSERT_TRUE(table.ready());
    const StackFacts &env = *table.gateway.env();

    table.lock();
    ParallelRequests readers;
    for (int i = 0; i < 6; ++i)
        readers.start("GET", table.readRows(), anonJson(env));
    const auto waitingOnLock = [&table] {
        return backendsRunning(table.db, "attack\\_test\\_rows", "wait_event_type = 'Lock'");
    };
    ASSERT_TRUE(waitUntil([&] { return waitingOnLock() == 3; }, std::chrono::milliseconds(1000)));
    EXPECT_EQ(send("GET", env.url + QStringLiteral("/health")).status, 200);

    readers.waitAll(StalledTable::kRequestTimeoutMs + 3000);
    for (int i = 0; i < readers.size(); ++i)
        expectTimeOutAnswer(readers.answer(i), env, StalledTable::kRequestTimeoutMs);
    EXPECT_TRUE(waitUntil([&] { return waitingOnLock() == 0; }, std::chrono::milliseconds(1000)));

    table.unlock();
    EXPECT_EQ(send("GET", table.readRows(), anonJson(env)).status, 200);
}

// PostgreSQL drops a cancel that reaches a backend before it has read its statement, which then runs as though never
// cancelled: on a busy machine, a reader answered at its time-out could leave its query waiting on the stalled table
// for as long as the stall lasts. Here its backend is frozen while the request reaches it and runs again once the
// cancel waits for it; the statement the gateway gave up on must end all the same.
TEST(DatabaseTimeLimits, AStatementWhoseCancelCameBeforeItWasReadEndsAllTheSame)
{
    KORVAN_USE_STACK(stack);
    StalledTable table(stack);
    ASSERT_TRUE(table.ready());
    const StackFacts &env = *table.gateway.env();
    // Once a read has been served, the gateway has read the catalog and the reader goes straight to its statement.
    ASSERT_EQ(send("GET", table.readRows(), anonJson(env)).status, 200);
    const qint64 pid = nextBackend(env);
    ASSERT_GT(pid, 0);

    table.lock();
    Frozen frozen(pid);
    ParallelRequests reader;
    reader.start("GET", table.readRows(), anonJson(env));
    reader.waitAll(StalledTable::kRequestTimeoutMs + 3000);
    expectTimeOutAnswer(reader.answer(0), env, StalledTable::kRequestTimeoutMs);
    // The cancel was sent to the backend that holds the request, unread.
    ASSERT_TRUE(waitUntil([&] { return frozen.holds(SIGINT); }, std::chrono::milliseconds(1000)));
    frozen.thaw();
    EXPECT_TRUE(waitUntil([&] { return backendGone(table.db, pid); }, std::chrono::milliseconds(1000)));
}

// The gateway reads the catalog at its start and again after a reload of the schema: a table locked meanwhile (a
// migration rewriting it, a LOCK TABLE) holds up its own readers only, never the read every other table waits for.
TEST(DatabaseTimeLimits, ATableLockedWhileTheCatalogIsReadStallsNoOtherTable)
{
    KORVAN_USE_STACK(stack);
    SuperuserSession locker(stack);
    ASSERT_TRUE(locker.isOpen());
    locker.query("begin; lock table public.attack_test_rows in access exclusive mode");
    SecondGateway gateway(stack, limits(60000, 1500));
    ASSERT_TRUE(gateway.env());
    const StackFacts &env = *gateway.env();

    const Reply other =
        send("GET", env.url + QStringLiteral("/rest/v1/attack_test_parents?select=id&limit=1"), anonJson(env));
    EXPECT_EQ(other.status, 200) << other.body.constData();
    locker.query("rollback");
}

// A few parents with many children each: children, their parent and its children again, three times over,
// come to a hundred million rows from one small anonymous GET, well within the embed-depth limit.
TEST(DatabaseTimeLimits, NestedCrossEmbedsEndAtTheDeadlineAreCancelledAndSignInAndHealthStillAnswer)
{
    KORVAN_USE_STACK(stack);
    const TestUser user = StackClient(stack).createUser(QStringLiteral("attack-embed-signin"));
    constexpr int kStatementTimeoutMs = 5000;
    constexpr int kRequestTimeoutMs = 1500;
    SecondGateway gateway(stack, limits(kStatementTimeoutMs, kRequestTimeoutMs));
    ASSERT_TRUE(gateway.env());
    const StackFacts &env = *gateway.env();
    SuperuserSession db(stack);
    ASSERT_TRUE(db.isOpen());
    const QString crossEmbed =
        env.url +
        QStringLiteral(
            "/rest/v1/attack_test_parents?select=id,attack_test_children(id,attack_test_parents(id,"
            "attack_test_children(id,attack_test_parents(id,attack_test_children(id,attack_test_parents(id))))))");
    const auto embedding = [&db] { return backendsRunning(db, "attack\\_test\\_children"); };

    ParallelRequests load;
    for (int i = 0; i < 6; ++i)
        load.start("GET", crossEmbed, anonJson(env));
    ASSERT_TRUE(waitUntil([&] { return embedding() == 3; }, std::chrono::milliseconds(1000)));
    expectHealthAndSignInAnswerPromptly(env, user);

    load.waitAll(kRequestTimeoutMs + 3000);
    for (int i = 0; i < load.size(); ++i)
        expectTimeOutAnswer(load.answer(i), env, kRequestTimeoutMs);
    // Well before the statement time-out would have ended them.
    EXPECT_TRUE(waitUntil([&] { return embedding() == 0; }, std::chrono::milliseconds(1000)));
}

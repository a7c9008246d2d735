/*
 * Checks the limits around the gateway's database use: who may take a pooled connection, how
 * settings become pool sizes and time-outs, when a failed transaction may run again, and which
 * HTTP status a lost database gives. These rules are tested as tables of cases on plain values,
 * with no database. The last tests run a real event loop, because they check that waiting on a
 * socket ends on data, on a stop signal or at a deadline while the loop keeps turning.
 */
#include "common/gateway_config.h"
#include "db/db_unavailable.h"
#include "db/pg_connection.h"
#include "db/socket_ready.h"
#include "db/transaction.h"
#include "rest/rest_error.h"
#include "rest/schema_cache.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace korvan::gateway;

TEST(PoolBudget, RequestsLeaveTheReserveToPriorityCallers)
{
    // Of four connections, requests may hold three. A request therefore needs both a free
    // connection and fewer than three already out to requests: {3, 2} passes both tests, {3, 3}
    // fails the second and {4, 0} the first.
    const PoolLimits limits{.size = 4, .reserve = 1};
    struct Case
    {
        int leased;
        int leasedForRequests;
        bool request;
        bool priority;
    };
    const Case cases[] = {
        {0, 0, true, true},   {2, 2, true, true}, {3, 3, false, true}, // the last one is kept for sign-in and health
        {3, 2, true, true},   // a priority caller holds one: requests still have their three
        {4, 3, false, false}, // all out
        {4, 0, false, false},
    };
    for (const Case &c : cases) {
        const PoolBudget budget{c.leased, c.leasedForRequests};
        EXPECT_EQ(budget.allows(PoolPurpose::Request, limits), c.request) << c.leased << '/' << c.leasedForRequests;
        EXPECT_EQ(budget.allows(PoolPurpose::Priority, limits), c.priority) << c.leased << '/' << c.leasedForRequests;
    }
}

TEST(TransactionRetry, OnlyALostConnectionThatRanNothingOrCommitsNothingIsRetried)
{
    // A default-constructed PgResult counts as a success here.
    const auto ok = PgResult();
    const auto failed = [](const char *sqlstate) { return PgResult::failure(PgError{sqlstate, "x", {}, {}}); };
    struct Case
    {
        const char *name;
        std::vector<PgResult> results;
        Commits commits;
        bool retried;
    };
    // The first result belongs to BEGIN, so a connection lost there means no statement ran and a
    // repeat cannot apply a write twice. After BEGIN, only a transaction that commits nothing may
    // be repeated. 57014 is a cancelled statement, not a lost connection, and 08007 leaves the
    // outcome of the commit unknown, so neither is retried.
    const std::vector<Case> cases = {
        {"all fine", {ok, ok, ok}, Commits::AtEnd, false},
        {"terminated before BEGIN", {failed("57P01"), failed("08006"), failed("08006")}, Commits::AtEnd, true},
        {"socket broke before BEGIN", {failed("08006"), failed("08006")}, Commits::AtEnd, true},
        {"lost after BEGIN of a write", {ok, ok, failed("08006")}, Commits::AtEnd, false},
        {"lost after BEGIN of a read", {ok, ok, failed("08006")}, Commits::No, true},
        {"a constraint failure", {ok, failed("23505"), failed("25P02")}, Commits::AtEnd, false},
        {"a time-out", {failed("57014"), failed("57014")}, Commits::No, false},
        {"a write whose commit is in doubt", {failed("08007"), failed("08007")}, Commits::AtEnd, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mayRetry(c.results, c.commits), c.retried) << c.name;
}

TEST(GatewayConfig, LimitsAreReadFromSettingsAndReachTheConnection)
{
    GatewayConfig config;
    readOptionalSettings(config, {{"KORVAN_GATEWAY_POOL_SIZE", "12"},
                                  {"KORVAN_GATEWAY_POOL_RESERVE", "3"},
                                  {"KORVAN_GATEWAY_POOL_WAIT_MS", "250"},
                                  {"KORVAN_GATEWAY_STATEMENT_TIMEOUT_MS", "1200"},
                                  {"KORVAN_GATEWAY_REQUEST_TIMEOUT_MS", "7000"},
                                  {"KORVAN_GATEWAY_THREADS", "1"}});
    EXPECT_EQ(config.poolSize, 12);
    EXPECT_EQ(config.poolReserve, 3);
    EXPECT_EQ(config.statementTimeoutMs, 1200);
    EXPECT_EQ(config.requestTimeoutMs, 7000);
    // One thread gets the whole pool, so 12 and 3 arrive undivided; two threads would get 6 and 2
    // each.
    EXPECT_EQ(config.servingPoolLimits(),
              (PoolLimits{.size = 12,
                          .reserve = 3,
                          .wait = std::chrono::milliseconds(250),
                          .requestTimeout = std::chrono::milliseconds(config.requestTimeoutMs)}));
    // The blank after 1200 is part of the check: a longer number such as 12000 would not match.
    EXPECT_TRUE(config.conninfo().contains("options='-c statement_timeout=1200 "));
}

TEST(GatewayConfig, EachServingThreadGetsAShareOfThePoolWithRoomForRequests)
{
    struct Case
    {
        int poolSize;
        int reserve;
        int threads;
        int threadSize;
        int threadReserve;
        int realtimeSize;
    };
    // Size and reserve are each divided by the threads and rounded up, then the size is raised to
    // at least two and the reserve held below it. For {9, 5, 2} that is 4.5 to 5 and 2.5 to 3; for
    // {8, 2, 16} it is 0.5 to 1, raised to 2, with a reserve of 1.
    const Case cases[] = {
        {8, 2, 1, 8, 2, 8},    {8, 2, 2, 4, 1, 8},
        {8, 2, 4, 2, 1, 8},    {8, 2, 16, 2, 1, 8}, // at least two each, and one of them still for requests
        {8, 0, 4, 2, 0, 8},                         // no reserve asked for: none kept
        {9, 5, 2, 5, 3, 9},                         // shares round up
        {4, 4, 1, 4, 3, 4},                         // a reserve as large as the pool leaves one connection to requests
        {30, 6, 3, 10, 2, 30}, {0, 2, 1, 4, 2, 8},  // unset: four per thread
        {0, 2, 8, 4, 1, 8},                         // three of them for requests
        {0, 0, 16, 4, 0, 8},
    };
    for (const Case &c : cases) {
        GatewayConfig config;
        config.poolSize = c.poolSize;
        config.poolReserve = c.reserve;
        config.serverThreads = c.threads;
        const PoolLimits limits = config.servingPoolLimits();
        EXPECT_EQ(limits.size, c.threadSize) << c.poolSize << '/' << c.reserve << '/' << c.threads;
        EXPECT_EQ(limits.reserve, c.threadReserve) << c.poolSize << '/' << c.reserve << '/' << c.threads;
        // The realtime pool is not divided by threads: it takes the configured size whole, or 8
        // when that is unset, and keeps no reserve.
        EXPECT_EQ(config.realtimePoolLimits().size, c.realtimeSize);
        EXPECT_EQ(config.realtimePoolLimits().reserve, 0);
    }
}

TEST(RestErrors, AnUnreachableDatabaseAnswersLikePostgrestWithAGenericText)
{
    struct Case
    {
        DbUnavailable::Reason reason;
        int status;
        const char *code;
    };
    for (const Case &c : {Case{DbUnavailable::Reason::PoolTimeout, 504, "PGRST003"},
                          Case{DbUnavailable::Reason::TimedOut, 504, "57014"},
                          Case{DbUnavailable::Reason::ConnectFailed, 503, "PGRST001"}}) {
        const rest::RestError error = rest::errors::unavailable(c.reason);
        EXPECT_EQ(error.status, c.status);
        EXPECT_EQ(error.code, QString::fromLatin1(c.code));
        EXPECT_FALSE(error.message.contains(u"127.0.0.1"));
    }
}

// A schema read that loses its database (a restart, a stall past the time-out) is answered as a database out of reach,
// 503 or 504, as the request's own statements would be; only a refusal of the catalog itself stays a server fault, 500
// as the gateway answers any exception it did not expect.
TEST(RestErrors, ASchemaReadThatLosesTheDatabaseAnswersAsAnUnreachableDatabase)
{
    struct Case
    {
        PgError error;
        int status;
    };
    const Case cases[] = {
        {{"57014", "canceling statement due to statement timeout", {}, {}}, 504},
        {{"08006", "database connection lost", {}, {}}, 503},
        {{"57P01", "terminating connection due to administrator command", {}, {}}, 503},
        {{"42501", "permission denied for table pg_class", {}, {}}, 500},
    };
    for (const Case &c : cases) {
        // Each of the three catalog results fails in turn while the other two succeed, so an error
        // has to be noticed at every position.
        for (int failed = 0; failed < 3; ++failed) {
            std::vector<PgResult> results(3);
            results[failed] = PgResult::failure(c.error);
            // Stays 200 if nothing is thrown, so a failure that buildSchemaCache swallowed would
            // show up as a wrong status.
            int status = 200;
            try {
                static_cast<void>(rest::buildSchemaCache(results));
            } catch (const DbUnavailable &unavailable) {
                status = rest::errors::unavailable(unavailable.reason()).status;
            } catch (const std::runtime_error &) {
                status = 500;
            }
            EXPECT_EQ(status, c.status) << c.error.message.constData() << " in query " << failed;
        }
    }
}

namespace {

// A pipe whose read end becomes readable only when something is written to it.
struct Pipe
{
    int fds[2] = {-1, -1};
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
};

// Gives QCoro::waitFor a task to run. The notifier and the stop signal are only pointed to, so
// both must outlive the wait.
QCoro::Task<bool> awaitReady(QSocketNotifier *notifier, const StopSignal *stop)
{
    SocketReady ready(notifier, stop);
    co_return co_await ready;
}

} // namespace

TEST(SocketReady, EndsWhenDataArrivesOrWhenStopped)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    for (const bool data : {true, false}) {
        Pipe pipe;
        QSocketNotifier notifier(pipe.fds[0], QSocketNotifier::Read);
        StopSignal stop;
        // The timer can fire only once waitFor runs the event loop, so the coroutine is already
        // waiting when the byte or the stop arrives.
        QTimer::singleShot(30, &app, [&] {
            if (data)
                EXPECT_EQ(::write(pipe.fds[1], "x", 1), 1);
            else
                stop.raise();
        });
        QElapsedTimer clock;
        clock.start();
        // The awaited value tells the two endings apart: true for data, false for a stop.
        EXPECT_EQ(QCoro::waitFor(awaitReady(&notifier, &stop)), data);
        EXPECT_LT(clock.elapsed(), 2000);
    }
    // Already stopped: no wait at all.
    Pipe pipe;
    QSocketNotifier notifier(pipe.fds[0], QSocketNotifier::Read);
    StopSignal stopped;
    stopped.raise();
    // Nothing is written and no timer is set, so a wait that missed the earlier raise would hang
    // here.
    EXPECT_FALSE(QCoro::waitFor(awaitReady(&notifier, &stopped)));
}

namespace {

// Takes the connection string by value so that the coroutine's own copy lasts across suspensions.
// Only DbUnavailable counts as the expected refusal; another exception leaves the coroutine and
// fails the test.
QCoro::Task<bool> connectionRefusedInTime(QByteArray conninfo, QDeadlineTimer deadline)
{
    try {
        co_await PgConnection::open(std::move(conninfo), deadline);
    } catch (const DbUnavailable &) {
        co_return true;
    }
    co_return false;
}

} // namespace

TEST(PgConnection, ConnectingToAServerThatNeverAnswersEndsAtTheDeadlineWithoutBlockingTheLoop)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTcpServer silent; // accepts at the kernel's level and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &app, [&ticks] { ++ticks; });
    ticker.start(10);
    QElapsedTimer clock;
    clock.start();
    const QByteArray conninfo = "host=127.0.0.1 port=" + QByteArray::number(silent.serverPort()) + " dbname=x user=y";
    EXPECT_TRUE(QCoro::waitFor(connectionRefusedInTime(conninfo, QDeadlineTimer(300))));
    // The lower bound shows that the attempt waited for its 300 ms deadline and did not fail at
    // once; 50 ms are left for timer inaccuracy.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 2000);
    // A 10 ms ticker could fire about 30 times in 300 ms, so ten leaves room for a slow machine,
    // yet a blocked loop would not reach it.
    EXPECT_GE(ticks, 10); // the event loop kept turning meanwhile
}

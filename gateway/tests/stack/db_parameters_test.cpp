// What reaches the database as a statement's parameter: text, whole, or nothing. A value holding a NUL is refused
// before it is sent, never read as the bytes of a uuid, a number or a boolean; and a failure the server names with
// a code of the lost-connection class, on a connection that is still there, is not taken for a lost connection.
#include "common/gateway_config.h"
#include "db/pg_connection.h"
#include "db/pg_pool.h"
#include "db/transaction.h"
#include "stack_testing.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace korvan::gateway;

namespace {

QByteArray conninfo(const korvan::testing::StackFacts &env)
{
    return loadGatewayConfig(env.dir, {}).conninfo();
}

PgResult run(PgConnection &connection, PgStatement statement)
{
    std::vector<PgStatement> batch{std::move(statement)};
    std::vector<PgResult> results = QCoro::waitFor(connection.pipeline(std::move(batch)));
    return results.empty() ? PgResult::failure({"XX000", "no result", {}, {}}) : results.front();
}

QByteArray nuls(int count)
{
    return QByteArray(count, '\0');
}

TEST(StatementParameters, AValueHoldingANulIsRefusedBeforeItIsSentAndTheConnectionServesOn)
{
    KORVAN_USE_STACK(env);
    const std::unique_ptr<PgConnection> connection =
        QCoro::waitFor(PgConnection::open(conninfo(env), QDeadlineTimer(10'000)));
    ASSERT_TRUE(connection);
    struct Case
    {
        const char *name;
        QByteArray sql;
        QByteArray value;
    };
    // Sent as bytes, each of the first three read as a value: the zero uuid, 0, false.
    const Case cases[] = {
        {"16 NULs as a uuid", "SELECT $1::uuid::text", nuls(16)},
        {"8 NULs as a bigint", "SELECT $1::bigint::text", nuls(8)},
        {"a lone NUL as a boolean", "SELECT $1::boolean::text", nuls(1)},
        {"a NUL inside a text", "SELECT $1::text", QByteArray("before") + nuls(1) + "after"},
    };
    for (const Case &c : cases) {
        for (const bool reusable : {false, true}) {
            const PgResult result = run(*connection, {c.sql, {c.value}, reusable});
            EXPECT_FALSE(result.ok()) << c.name << " read as " << result.value(0, 0).toStdString();
            EXPECT_EQ(result.error().sqlstate.toStdString(), "22021") << c.name;
            EXPECT_TRUE(result.error().message.contains("0x00")) << c.name;
        }
    }
    // One statement of a batch that cannot be sent whole: nothing of the batch runs.
    std::vector<PgStatement> batch{{"SELECT 1", {}}, {"SELECT $1::text", {nuls(1)}}};
    for (const PgResult &result : QCoro::waitFor(connection->pipeline(std::move(batch))))
        EXPECT_EQ(result.error().sqlstate.toStdString(), "22021");
    EXPECT_FALSE(connection->isBroken());
    const PgResult after = run(*connection, {"SELECT $1::text", {QByteArray("whole")}});
    ASSERT_TRUE(after.ok()) << after.error().message.toStdString();
    EXPECT_EQ(after.value(0, 0), "whole");
}

TEST(StatementRetry, AnErrorOfTheConnectionClassOnALiveConnectionIsNotRetriedAndKeepsThePool)
{
    KORVAN_USE_STACK(env);
    PgPool pool(conninfo(env), PoolLimits{.size = 1, .reserve = 0});
    const auto backend = [&pool] {
        std::vector<PgStatement> statements{{"SELECT pg_backend_pid()", {}}};
        const std::vector<PgResult> results = QCoro::waitFor(runReads(pool, std::move(statements)));
        return results.front().ok() ? results.front().value(0, 0) : QByteArray();
    };
    const QByteArray before = backend();
    ASSERT_FALSE(before.isEmpty());
    // The server names this failure as it would a protocol violation, and goes on serving the connection.
    std::vector<PgStatement> failing{
        {"DO $$ BEGIN RAISE EXCEPTION 'refused here' USING ERRCODE = '08P01'; END $$", {}}};
    const std::vector<PgResult> results = QCoro::waitFor(runReads(pool, std::move(failing)));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front().error().sqlstate.toStdString(), "08P01");
    EXPECT_EQ(results.front().error().message.toStdString(), "refused here");
    // The same connection answers next: it was neither dropped with the idle ones nor replaced for a retry.
    EXPECT_EQ(backend().toStdString(), before.toStdString());
}

} // namespace

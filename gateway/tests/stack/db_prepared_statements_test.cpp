// Statements kept prepared on a database connection: the set stays bounded however many request texts come
// by, and one whose result changed shape under it is prepared again instead of failing for good.
#include "common/gateway_config.h"
#include "db/pg_connection.h"
#include "stack_testing.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace korvan::gateway;

namespace {

// Runs statements one at a time over a real connection and compares the answers with what the
// server itself reports as prepared. Each test opens its own connection, so it starts with no
// prepared statements and shares none with the other test. Statements pass through run(), which
// wraps one in a batch and unwraps its result; the true in a statement's third field marks it for
// reuse, and those without it are the setup and counting queries.
std::unique_ptr<PgConnection> openConnection(const korvan::testing::StackFacts &env)
{
    const GatewayConfig config = loadGatewayConfig(env.dir, {});
    return QCoro::waitFor(PgConnection::open(config.conninfo(), QDeadlineTimer(10'000)));
}

PgResult run(PgConnection &connection, PgStatement statement)
{
    std::vector<PgStatement> batch{std::move(statement)};
    std::vector<PgResult> results = QCoro::waitFor(connection.pipeline(std::move(batch)));
    return results.empty() ? PgResult::failure({"XX000", "no result", {}, {}}) : results.front();
}

// pg_prepared_statements shows only the asking session's statements, so the count has to go over
// the connection under test. A failed count gives -1, which cannot lift mostPrepared above 0.
int preparedOnServer(PgConnection &connection)
{
    const PgResult count = run(connection, {"SELECT count(*) FROM pg_prepared_statements", {}});
    return count.ok() ? count.value(0, 0).toInt() : -1;
}

TEST(PreparedStatements, ManyDifferentTextsKeepABoundedSetAndEachAnswersItsOwn)
{
    KORVAN_USE_STACK(env);
    const std::unique_ptr<PgConnection> connection = openConnection(env);
    int mostPrepared = 0;
    // With at most 128 kept, most of the 300 texts are no longer prepared when the second round
    // sends them again.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i) {
            const QByteArray sql = "SELECT $1::int + " + QByteArray::number(i);
            const PgResult result = run(*connection, {sql, {QByteArray::number(round)}, true});
            ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
            // The sum identifies the text: i = 7 in round 1 must give 8, so an answer from another
            // text's statement shows up.
            ASSERT_EQ(result.value(0, 0).toInt(), i + round) << sql.toStdString();
            if (i % 50 == 0)
                mostPrepared = std::max(mostPrepared, preparedOnServer(*connection));
        }
    }
    // Without this lower bound the test would also pass if nothing were ever prepared.
    EXPECT_GT(mostPrepared, 0);
    EXPECT_LE(mostPrepared, 128);
    EXPECT_LE(preparedOnServer(*connection), 128);
}

TEST(PreparedStatements, AStatementWhoseResultChangedShapeIsPreparedAgain)
{
    KORVAN_USE_STACK(env);
    const std::unique_ptr<PgConnection> connection = openConnection(env);
    ASSERT_TRUE(run(*connection, {"CREATE TEMP TABLE shape_probe (a int)", {}}).ok());
    ASSERT_TRUE(run(*connection, {"INSERT INTO shape_probe VALUES (1)", {}}).ok());
    // The star makes the column list follow the table, so the same text yields one column before
    // the ALTER and two after.
    const PgStatement read{"SELECT * FROM shape_probe", {}, true};
    ASSERT_EQ(run(*connection, read).columnCount(), 1);
    ASSERT_TRUE(run(*connection, {"ALTER TABLE shape_probe ADD COLUMN b int", {}}).ok());
    // The server refuses the statement prepared before once; from then on it is the new shape's.
    const PgResult refused = run(*connection, read);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().sqlstate, "0A000");
    const PgResult again = run(*connection, read);
    ASSERT_TRUE(again.ok()) << again.error().message.toStdString();
    EXPECT_EQ(again.columnCount(), 2);
}

} // namespace

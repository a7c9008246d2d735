// The database drops every connection of the gateway (a restart, or backends terminated by hand): requests
// after it are served as before, one retry at most each, and a schema reload announced afterwards still
// arrives, because the listening connection is opened again.
#include "parallel_requests.h"
#include "second_gateway.h"
#include "superuser_session.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

using namespace korvan::gateway::testing;

namespace {

const QString kRead = QStringLiteral("attack_test_rows?select=id&limit=1");

// Sends the reads at once, each on its own connection, and waits for their answers.
void readAtOnce(ParallelRequests &reads, const StackClient &client, int count)
{
    for (int i = 0; i < count; ++i)
        reads.start("GET", client.env().url + QStringLiteral("/rest/v1/") + kRead, client.headers());
    reads.waitAll(5000);
}

// Every pooled connection of the gateway is used once, then dropped by the database; afterwards reads, a write
// and a reload announced for a new table are all served.
void expectServedAfterTheConnectionsDrop(const StackFacts &stack, const std::function<void()> &dropConnections)
{
    SecondGateway gateway(stack, {{"KORVAN_GATEWAY_POOL_SIZE", "4"}});
    ASSERT_TRUE(gateway.env());
    const StackClient client(*gateway.env());

    ParallelRequests warm;
    readAtOnce(warm, client, 4);
    for (int i = 0; i < warm.size(); ++i)
        ASSERT_EQ(warm.answer(i).status, 200);

    dropConnections();

    // At once, so that each request meets a dead connection of its own, then one after the other.
    ParallelRequests burst;
    readAtOnce(burst, client, 8);
    for (int i = 0; i < burst.size(); ++i)
        EXPECT_EQ(burst.answer(i).status, 200) << "read at once " << i << ": " << burst.answer(i).body.constData();
    for (int i = 0; i < 6; ++i) {
        const Reply read = client.rest("GET", kRead);
        EXPECT_EQ(read.status, 200) << "read " << i << ": " << read.body.constData();
    }
    const Reply written = client.rest("POST", QStringLiteral("attack_test_rows"), {}, R"({"label":"after restart"})");
    EXPECT_EQ(written.status, 201) << written.body.constData();

    SuperuserSession db(stack);
    ASSERT_TRUE(db.isOpen());
    const QByteArray table = "attack_test_reload_" + QUuid::createUuid().toString(QUuid::Id128).left(10).toUtf8();
    db.query("create table public." + table + " (id integer primary key); grant select on public." + table +
             " to anon; notify pgrst, 'reload schema'");
    // Without the notice a missing table is looked up again only every few seconds.
    EXPECT_TRUE(waitUntil(
        [&] { return client.rest("GET", QString::fromUtf8(table) + QStringLiteral("?select=id")).status == 200; },
        std::chrono::milliseconds(2000)));
    db.query("drop table public." + table);
}

} // namespace

TEST(DatabaseRestart, TerminatedConnectionsCostNoRequestAndSchemaReloadsStillArrive)
{
    KORVAN_USE_STACK(stack);
    expectServedAfterTheConnectionsDrop(stack, [&stack] {
        SuperuserSession db(stack);
        ASSERT_TRUE(db.isOpen());
        const auto terminated = db.query("select count(*) from (select pg_terminate_backend(pid) from pg_stat_activity "
                                         "where application_name = 'korvan-gateway') t");
        ASSERT_GE(terminated[0][0].toInt(), 2);
    });
}

TEST(DatabaseRestart, ARestartedDatabaseCostsNoRequestAndSchemaReloadsStillArrive)
{
    KORVAN_USE_STACK(stack);
    const auto startedAt = [&stack] {
        SuperuserSession db(stack);
        return db.isOpen() ? db.query("select pg_postmaster_start_time()")[0][0] : QString();
    };
    expectServedAfterTheConnectionsDrop(stack, [&] {
        const QString before = startedAt();
        ASSERT_TRUE(restartDatabase(stack));
        ASSERT_NE(startedAt(), before);
    });
    // The shared stack serves the tests that run after this one.
    EXPECT_TRUE(waitUntil([&stack] { return send("GET", stack.url + QStringLiteral("/health")).status == 200; },
                          std::chrono::milliseconds(10000)));
}

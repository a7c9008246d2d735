// The database drops every connection of the gateway (a restart, or backends terminated by hand): requests
// after it are served as before, one retry at most each, and a schema reload announced afterwards still
// arrives, because the listening connection is opened again.
#include "parallel_requests.h"
#include "second_gateway.h"
#include "superuser_session.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace korvan::gateway::testing;

TEST(DatabaseRestart, TerminatedConnectionsCostNoRequestAndSchemaReloadsStillArrive)
{
    KORVAN_REQUIRE_STACK(stack);
    SecondGateway gateway(stack, {{"KORVAN_GATEWAY_POOL_SIZE", "4"}});
    ASSERT_TRUE(gateway.env());
    const StackClient client(*gateway.env());
    SuperuserSession db(stack);
    ASSERT_TRUE(db.isOpen());

    // Every pooled connection in use once, so that each of them is dead after the termination.
    ParallelRequests warm;
    for (int i = 0; i < 4; ++i)
        warm.start("GET", gateway.env()->url + QStringLiteral("/rest/v1/attack_test_rows?select=id&limit=1"),
                   client.headers());
    warm.waitAll(5000);
    for (int i = 0; i < warm.size(); ++i)
        ASSERT_EQ(warm.answer(i).status, 200);

    const auto terminated = db.query("select count(*) from (select pg_terminate_backend(pid) from pg_stat_activity "
                                     "where application_name = 'korvan-gateway') t");
    ASSERT_GE(terminated[0][0].toInt(), 2);

    for (int i = 0; i < 6; ++i) {
        const Reply read = client.rest("GET", QStringLiteral("attack_test_rows?select=id&limit=1"));
        EXPECT_EQ(read.status, 200) << "read " << i << ": " << read.body.constData();
    }
    const Reply written = client.rest("POST", QStringLiteral("attack_test_rows"), {}, R"({"label":"after restart"})");
    EXPECT_EQ(written.status, 201) << written.body.constData();

    const QByteArray table = "attack_test_reload_" + QUuid::createUuid().toString(QUuid::Id128).left(10).toUtf8();
    db.query("create table public." + table + " (id integer primary key); grant select on public." + table
             + " to anon; notify pgrst, 'reload schema'");
    // Without the notice a missing table is looked up again only every few seconds.
    EXPECT_TRUE(eventually([&] { return client.rest("GET", QString::fromUtf8(table) + QStringLiteral("?select=id")).status == 200; },
                           2000));
    db.query("drop table public." + table);
}

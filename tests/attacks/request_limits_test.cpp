// Query strings built to make the database work as hard as possible: each is refused before any SQL is built,
// and a burst of them leaves the gateway free to answer everyone else.
#include "parallel_requests.h"
#include "stack_client.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace korvan::gateway::testing;

namespace {

QString hugeOr()
{
    QStringList leaves;
    leaves.reserve(65536);
    for (int i = 0; i < 65536; ++i)
        leaves.append(QStringLiteral("id.eq.%1").arg(i));
    return QStringLiteral("or=(%1)").arg(leaves.join(u','));
}

QString longJsonPath()
{
    return QStringLiteral("select=name") + QStringLiteral("->k").repeated(20000);
}

} // namespace

TEST(RequestLimits, HugeQueriesAreRefusedWithACatalogueError)
{
    KORVAN_USE_STACK(env);
    const StackClient client(env);
    for (const QString &query : {hugeOr(), longJsonPath()}) {
        const Reply reply = client.rest("GET", QStringLiteral("stores?") + query);
        EXPECT_EQ(reply.status, 400) << reply.body.left(300).constData();
        const QJsonObject body = reply.object();
        EXPECT_EQ(body.value("code"), "PGRST100");
        for (const char *field : {"message", "details", "hint"})
            EXPECT_TRUE(body.contains(field)) << field;
    }
}

TEST(RequestLimits, HealthAnswersAtOnceAfterEightHugeQueriesInParallel)
{
    KORVAN_USE_STACK(env);
    ParallelRequests burst;
    for (int i = 0; i < 8; ++i) {
        const QString query = i % 2 == 0 ? hugeOr() : longJsonPath();
        burst.start("GET", env.url + QStringLiteral("/rest/v1/stores?") + query, {{"apikey", env.publishableKey}});
    }
    // Asked while the burst is being answered. The bound is generous for a shared machine: a gateway stuck
    // behind the burst would need minutes.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(send("GET", env.url + QStringLiteral("/health")).status, 200);
    EXPECT_LT(timer.elapsed(), 2000);
    burst.waitAll(30000);
    for (int i = 0; i < burst.size(); ++i)
        EXPECT_EQ(burst.answer(i).status, 400) << burst.answer(i).body.left(300).constData();
    const Reply signIn = send("POST", env.url + QStringLiteral("/auth/v1/token?grant_type=password"),
                              {{"apikey", env.publishableKey}, {"Content-Type", "application/json"}},
                              QByteArray(R"({"email":"nobody@example.test","password":"wrong-password"})"));
    EXPECT_EQ(signIn.status, 400);
}

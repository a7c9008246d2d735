// A write stalled in the database is answered 504 only when nothing of it was stored, so that retrying it cannot
// store it twice: at the deadline the gateway cancels it and, once its commit has been sent, waits for the
// database to say how it ended. When the database says nothing, not even after the cancel, the answer is 502 with
// code 08007 and a text telling the user to check before retrying. Each case stalls one insert its own way, lets
// the database go again, waits for the backend that served it to end and counts what was stored.
#include "frozen_backend.h"
#include "parallel_requests.h"
#include "second_gateway.h"
#include "superuser_session.h"

#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>

using namespace korvan::gateway::testing;

namespace {

constexpr int kRequestTimeoutMs = 1500;
constexpr int kSettleWaitMs = 2000;    // how long the gateway waits for a cancelled commit to say how it ended
constexpr int kSlack = 1500;           // scheduling on a shared machine
const QByteArray kCommitGate = "7107"; // the advisory lock the fixture table's commits wait for

enum class Stall {
    TableLocked,   // the insert waits for a table lock: its statement hangs, before any commit
    CommitHeld,    // its commit waits for a lock the test holds, and can be cancelled
    BackendFrozen, // the backend process is stopped before the request reaches it
    CommitFrozen,  // the backend process is stopped while its commit waits
};

struct Case
{
    const char *name;
    Stall stall;
    bool singular; // one object asked for: BEGIN, INSERT and COMMIT go one by one, else all in one batch
    int status;
    std::optional<bool> stored; // none: the database decides once it runs again, and the answer promised nothing
};

const Case kCases[] = {
    {"a locked table, one object", Stall::TableLocked, true, 504, false},
    {"a locked table, one batch", Stall::TableLocked, false, 504, false},
    {"a held commit, one object", Stall::CommitHeld, true, 504, false},
    {"a held commit, one batch", Stall::CommitHeld, false, 504, false},
    // BEGIN was never answered, so the COMMIT was never sent.
    {"a frozen backend, one object", Stall::BackendFrozen, true, 504, false},
    // The batch, its commit at the end, waits in the frozen backend's socket and is stored once it runs again.
    {"a frozen backend, one batch", Stall::BackendFrozen, false, 502, true},
    {"a frozen commit, one object", Stall::CommitFrozen, true, 502, std::nullopt},
    {"a frozen commit, one batch", Stall::CommitFrozen, false, 502, std::nullopt},
};

Headers anonJson(const StackFacts &env)
{
    return {{"apikey", env.publishableKey},
            {"Authorization", "Bearer " + env.publishableKey},
            {"Content-Type", "application/json"},
            {"Prefer", "return=representation"}};
}

bool waitsAtTheCommitGate(SuperuserSession &db, qint64 pid)
{
    return db.query("select count(*) from pg_locks where locktype = 'advisory' and not granted and objid = " +
                        kCommitGate + " and pid = $1",
                    {QString::number(pid)})[0][0]
               .toInt() == 1;
}

} // namespace

TEST(WriteOutcome, ATimedOutWriteIs504OnlyWhenNothingWasStoredAndOtherwiseSaysItsOutcomeIsUnknown)
{
    KORVAN_USE_STACK(stack);
    SecondGateway gateway(stack, {{"KORVAN_GATEWAY_THREADS", "1"},
                                  {"KORVAN_GATEWAY_POOL_SIZE", "4"},
                                  {"KORVAN_GATEWAY_POOL_RESERVE", "1"},
                                  {"KORVAN_GATEWAY_STATEMENT_TIMEOUT_MS", "60000"},
                                  {"KORVAN_GATEWAY_REQUEST_TIMEOUT_MS", QString::number(kRequestTimeoutMs)}});
    ASSERT_TRUE(gateway.env());
    const StackFacts &env = *gateway.env();
    SuperuserSession db(stack);
    ASSERT_TRUE(db.isOpen());

    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const QString label = QUuid::createUuid().toString(QUuid::WithoutBraces);
        SuperuserSession locker(stack); // its locks end with it at the latest
        ASSERT_TRUE(locker.isOpen());
        const qint64 pid = nextBackend(env);
        ASSERT_GT(pid, 0);
        std::optional<Frozen> frozen;
        if (c.stall == Stall::TableLocked)
            locker.query("begin; lock table public.attack_test_commits in access exclusive mode");
        if (c.stall == Stall::CommitHeld || c.stall == Stall::CommitFrozen)
            locker.query("select pg_advisory_lock(" + kCommitGate + ")");
        if (c.stall == Stall::BackendFrozen)
            frozen.emplace(pid);

        Headers headers = anonJson(env);
        if (c.singular)
            headers.emplaceBack("Accept", "application/vnd.pgrst.object+json");
        ParallelRequests insert;
        insert.start("POST", env.url + QStringLiteral("/rest/v1/attack_test_commits"), headers,
                     QJsonDocument(QJsonObject{{"label", label}}).toJson(QJsonDocument::Compact));
        if (c.stall == Stall::CommitFrozen) {
            ASSERT_TRUE(waitUntil([&] { return waitsAtTheCommitGate(db, pid); }, std::chrono::milliseconds(1000)));
            frozen.emplace(pid);
            locker.query("select pg_advisory_unlock(" + kCommitGate + ")"); // granted while it sleeps
        }
        insert.waitAll(kRequestTimeoutMs + kSettleWaitMs + kSlack);
        const ParallelRequests::Answer &answer = insert.answer(0);

        if (frozen)
            frozen->thaw();
        locker.query(c.stall == Stall::TableLocked ? "rollback" : "select pg_advisory_unlock_all()");
        ASSERT_TRUE(waitUntil([&] { return backendGone(db, pid); }, std::chrono::milliseconds(3000)));
        const int stored =
            db.query("select count(*) from public.attack_test_commits where label = $1", {label})[0][0].toInt();

        EXPECT_EQ(answer.status, c.status) << answer.body.constData();
        if (answer.status == 504) {
            EXPECT_EQ(stored, 0) << "answered 504, yet stored";
        }
        if (c.stored) {
            EXPECT_EQ(stored, *c.stored ? 1 : 0);
        }
        const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
        if (c.status == 502) {
            EXPECT_EQ(body.value("code").toString(), QStringLiteral("08007"));
            EXPECT_TRUE(body.value("message").toString().contains(QStringLiteral("Controlla prima di riprovare")))
                << answer.body.constData();
        }
    }
}

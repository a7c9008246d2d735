#include "common/log_text.h"
#include "common/rate_limiter.h"
#include "common/session_check.h"

#include "run_task.h"

#include <QCoroTask>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace korvan::gateway;
using namespace std::chrono_literals;

TEST(RateLimiter, CountsPerKeyWithinAWindowAndTellsTheWait)
{
    RateLimiter limiter;
    const auto start = RateLimiter::Clock::time_point() + 1h;
    struct Step
    {
        const char *key;
        std::chrono::seconds at;
        std::optional<qint64> wait;
    };
    const Step steps[] = {
        {"a", 0s, std::nullopt},
        {"a", 10s, std::nullopt},
        {"b", 10s, std::nullopt}, // another key has its own budget
        {"a", 20s, 40},           // third in the window of 60 s opened at 0
        {"a", 59s, 1},            // refused attempts count, the window does not move
        {"a", 60s, std::nullopt}, // a new window
        {"a", 61s, std::nullopt},
        {"a", 62s, 58},
    };
    for (const Step &step : steps)
        EXPECT_EQ(limiter.take(QString::fromLatin1(step.key), 2, 60s, start + step.at), step.wait)
            << step.key << " at " << step.at.count();
}

TEST(RateLimiter, OneBudgetHoldsAcrossThreads)
{
    RateLimiter limiter;
    std::atomic<int> allowed = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                if (!limiter.take(QStringLiteral("shared"), 100, 3600s))
                    ++allowed;
                (void)limiter.take(QStringLiteral("own-%1").arg(i), 1, 3600s); // grows the table and sweeps it
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(allowed.load(), 100);
}

TEST(LogText, ClipsAndShowsControlCharacters)
{
    struct Case
    {
        QByteArray text;
        qsizetype max;
        QByteArray logged;
    };
    const Case cases[] = {
        {"plain text", 200, "plain text"},
        {"line\nforged: admin", 200, "line\\x0aforged: admin"},
        {QByteArray("nul\0tab\t", 8), 200, "nul\\x00tab\\x09"},
        {QByteArray(500, 'x'), 10, QByteArray(10, 'x') + "...(500 bytes)"},
        {"èé", 200, "èé"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(logText(c.text, c.max), c.logged) << c.text.left(40).constData();
}

namespace {

Caller userWithSession(const QString &userId, const QJsonValue &sessionId)
{
    QJsonObject claims{{"sub", userId}, {"role", "authenticated"}};
    if (!sessionId.isUndefined())
        claims.insert("session_id", sessionId);
    return Caller{"authenticated", claims, {}};
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

TEST(SessionCheck, AsksOnlyForTokensThatNameASessionAndBelievesTheAnswerForAWhile)
{
    SessionCheck check(1h);
    int asked = 0;
    std::optional<bool> answer = true;
    const SessionCheck::Lookup lookup = [&](QString, QString) {
        return korvan::testing::atOnce([&]() -> std::optional<bool> {
            ++asked;
            return answer;
        });
    };
    const QString user = newId();
    const QString session = newId();
    struct Case
    {
        const char *name;
        Caller caller;
        bool admitted;
        int lookups;
    };
    const Case cases[] = {
        {"a project key names no session", Caller{"anon", QJsonObject{{"role", "anon"}}, {}}, true, 0},
        {"an open session is looked up", userWithSession(user, session), true, 1},
        {"and then remembered", userWithSession(user, session), true, 1},
        {"a session id that is no id", userWithSession(user, QStringLiteral("x")), false, 1},
        {"an empty session id", userWithSession(user, QString()), false, 1},
        {"another user naming the same session is asked about on its own", userWithSession(newId(), session), true, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QCoro::waitFor(check.admits(c.caller, lookup)), c.admitted) << c.name;
        EXPECT_EQ(asked, c.lookups) << c.name;
    }

    // The user signs out here: what was remembered goes, and the next request learns the session ended.
    answer = false;
    check.forgetUser(user);
    EXPECT_FALSE(QCoro::waitFor(check.admits(userWithSession(user, session), lookup)));
    EXPECT_FALSE(QCoro::waitFor(check.admits(userWithSession(user, session), lookup)));
    EXPECT_EQ(asked, 3);
}

TEST(SessionCheck, AnAnswerRunsOutAndAFailedLookupIsNotRemembered)
{
    SessionCheck check(0ms);
    int asked = 0;
    std::optional<bool> answer = std::nullopt;
    const SessionCheck::Lookup lookup = [&](QString, QString) {
        return korvan::testing::atOnce([&]() -> std::optional<bool> {
            ++asked;
            return answer;
        });
    };
    const Caller caller = userWithSession(newId(), newId());
    EXPECT_TRUE(QCoro::waitFor(check.admits(caller, lookup))); // the database will refuse the request itself
    answer = false;
    EXPECT_FALSE(QCoro::waitFor(check.admits(caller, lookup)));
    EXPECT_FALSE(QCoro::waitFor(check.admits(caller, lookup)));
    EXPECT_EQ(asked, 3);
}

TEST(SessionCheck, ARecheckAsksAfreshOnceForEachDistinctSessionAndRemembersTheAnswers)
{
    SessionCheck check(1h);
    const QString user = newId();
    const QString open = newId();
    const QString ended = newId();
    QList<QList<SessionCheck::SessionRef>> asked;
    const SessionCheck::BatchLookup lookup = [&](QList<SessionCheck::SessionRef> sessions) {
        return korvan::testing::atOnce([&]() -> std::optional<QList<bool>> {
            asked.append(sessions);
            QList<bool> answers;
            for (const SessionCheck::SessionRef &session : sessions)
                answers.append(session.sessionId != ended);
            return answers;
        });
    };
    // Remembered as open before it ended: the recheck asks anyway.
    const SessionCheck::Lookup stillOpen = [](QString, QString) -> QCoro::Task<std::optional<bool>> { co_return true; };
    ASSERT_TRUE(QCoro::waitFor(check.admits(userWithSession(user, ended), stillOpen)));

    const QList<Caller> callers{userWithSession(user, open),
                                Caller{"anon", QJsonObject{{"role", "anon"}}, {}},
                                userWithSession(user, ended),
                                userWithSession(user, QStringLiteral("{%1}").arg(open.toUpper())),
                                userWithSession(user, QStringLiteral("x")),
                                userWithSession(user, ended)};
    EXPECT_EQ(QCoro::waitFor(check.recheck(callers, lookup)), (QList<bool>{true, true, false, true, false, false}));
    ASSERT_EQ(asked.size(), 1);
    ASSERT_EQ(asked.front().size(), 2) << "the same session, however spelled, is asked about once";
    EXPECT_EQ(asked.front().front().sessionId, open);

    // Requests that follow believe the recheck's answers without asking.
    const SessionCheck::Lookup unexpected = [](QString, QString) -> QCoro::Task<std::optional<bool>> {
        ADD_FAILURE() << "asked again";
        co_return std::nullopt;
    };
    EXPECT_FALSE(QCoro::waitFor(check.admits(userWithSession(user, ended), unexpected)));
    EXPECT_TRUE(QCoro::waitFor(check.admits(userWithSession(user, open), unexpected)));

    // Without an answer nobody is turned away, and nothing is asked when no caller names a session.
    const SessionCheck::BatchLookup failing = [&](QList<SessionCheck::SessionRef>) {
        return korvan::testing::atOnce([&]() -> std::optional<QList<bool>> {
            asked.append(QList<SessionCheck::SessionRef>{});
            return std::nullopt;
        });
    };
    EXPECT_EQ(QCoro::waitFor(check.recheck({userWithSession(user, ended)}, failing)), QList<bool>{true});
    EXPECT_EQ(QCoro::waitFor(check.recheck({Caller{"anon", QJsonObject{{"role", "anon"}}, {}}}, failing)),
              QList<bool>{true});
    EXPECT_EQ(asked.size(), 2);
}

#include "common/log_text.h"
#include "common/rate_limiter.h"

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
    struct Step {
        const char *key;
        std::chrono::seconds at;
        std::optional<qint64> wait;
    };
    const Step steps[] = {
        {"a", 0s, std::nullopt},
        {"a", 10s, std::nullopt},
        {"b", 10s, std::nullopt},   // another key has its own budget
        {"a", 20s, 40},              // third in the window of 60 s opened at 0
        {"a", 59s, 1},               // refused attempts count, the window does not move
        {"a", 60s, std::nullopt},    // a new window
        {"a", 61s, std::nullopt},
        {"a", 62s, 58},
    };
    for (const Step &step : steps)
        EXPECT_EQ(limiter.take(QString::fromLatin1(step.key), 2, 60s, start + step.at), step.wait) << step.key << " at " << step.at.count();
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
    struct Case {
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

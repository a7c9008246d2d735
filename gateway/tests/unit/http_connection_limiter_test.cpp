/*
 * Tests a cap on connections per address. admit hands out a shared ticket that holds a place until
 * its last copy is gone, or null once the address is full. The second test checks that no place is
 * lost when threads take and return them together.
 */
#include "http/connection_limiter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace korvan::gateway;

TEST(ConnectionLimiter, EachAddressHoldsItsOwnShareUntilTicketsGo)
{
    ConnectionLimiter limiter(2);
    const QHostAddress first(QStringLiteral("127.0.0.1"));
    const QHostAddress second(QStringLiteral("::1"));
    auto a = limiter.admit(first);
    auto b = limiter.admit(first);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(limiter.admit(first));
    EXPECT_TRUE(limiter.admit(second)) << "another address is counted apart";
    // A copy of a ticket is the same connection: its place returns only with the last copy.
    auto copy = a;
    a.reset();
    EXPECT_FALSE(limiter.admit(first));
    copy.reset();
    EXPECT_TRUE(limiter.admit(first));
}

TEST(ConnectionLimiter, ThreadsAdmittingAndReleasingAtOnceNeverPassTheCap)
{
    constexpr int kCap = 8;
    ConnectionLimiter limiter(kCap);
    const QHostAddress address(QStringLiteral("127.0.0.1"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // The ticket dies at the end of each pass, so the threads make 16,000 attempts to take
            // and return a place.
            for (int i = 0; i < 2000; ++i)
                auto ticket = limiter.admit(address);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Keeping the tickets here holds their places; dropped at once, they would leave room for the
    // last admit, which must fail.
    std::vector<std::shared_ptr<ConnectionLimiter::Ticket>> held;
    for (int i = 0; i < kCap; ++i)
        held.push_back(limiter.admit(address));
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](const auto &ticket) { return ticket != nullptr; }))
        << "a place was lost between threads";
    EXPECT_FALSE(limiter.admit(address));
}

// However the gateway ends, its log says why, and it still ends as it would have: each case runs in a process of its
// own that ends that way, and what it left on standard error (the gateway's log) is read back.
#include "common/exit_report.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using namespace korvan::gateway;

namespace {

[[noreturn]] void waitForTheEnd()
{
    for (;;)
        pause();
}

void crashOnABadAddress()
{
    volatile int *nowhere = reinterpret_cast<int *>(std::uintptr_t(0x10));
    *nowhere = 1;
}

} // namespace

TEST(ExitReportDeathTest, ASignalSentToTheGatewayNamesItselfAndItsSender)
{
    EXPECT_EXIT(
        {
            reportEveryEnd();
            kill(getpid(), SIGTERM);
            waitForTheEnd();
        },
        testing::KilledBySignal(SIGTERM), "korvan-gateway: stopped by SIGTERM, raised by the gateway itself");
    EXPECT_EXIT(
        {
            reportEveryEnd();
            if (fork() == 0) {
                kill(getppid(), SIGUSR1);
                _exit(0);
            }
            waitForTheEnd();
        },
        testing::KilledBySignal(SIGUSR1), "korvan-gateway: stopped by SIGUSR1, sent by process [0-9]+");
}

TEST(ExitReportDeathTest, ACrashNamesTheFaultAndItsAddress)
{
    EXPECT_EXIT(
        {
            reportEveryEnd();
            crashOnABadAddress();
            waitForTheEnd();
        },
        testing::KilledBySignal(SIGSEGV), "korvan-gateway: crashed on SIGSEGV at address 0x10");
}

TEST(ExitReportDeathTest, AnExceptionNobodyCaughtNamesItselfAndItsText)
{
    EXPECT_EXIT(
        {
            reportEveryEnd();
            std::thread([] { throw std::runtime_error("the pool is gone"); }).join();
        },
        testing::KilledBySignal(SIGABRT),
        "ended by std::terminate: uncaught exception std::runtime_error: the pool is gone");
}

TEST(ExitReportDeathTest, ExitCalledBeforeMainEndedSaysSoAndKeepsItsCode)
{
    EXPECT_EXIT(
        {
            reportEveryEnd();
            std::exit(3);
        },
        testing::ExitedWithCode(3), "korvan-gateway: exit\\(\\) called before main ended");
    EXPECT_EXIT(
        {
            reportEveryEnd();
            std::quick_exit(4);
        },
        testing::ExitedWithCode(4), "korvan-gateway: quick_exit\\(\\) called");
}

TEST(ExitReportDeathTest, MainsOwnEndGivesItsCodeAndNothingMore)
{
    EXPECT_EXIT(
        {
            reportEveryEnd();
            reportEndOfMain(2);
            std::exit(2);
        },
        testing::ExitedWithCode(2), "korvan-gateway: stopped, code 2\n$");
}

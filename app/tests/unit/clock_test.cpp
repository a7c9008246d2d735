/*
 * Checks the timing rules of ManualClock, then that the system clock really fires, and last that a
 * snack bar follows the clock it is given. With a ManualClock time moves only through advance or
 * setNow, so the tests place each step to the millisecond without sleeping. Callbacks run inside
 * advance, which is why results can be checked right after it.
 */
#include "core/time/manual_clock.h"
#include "core/widgets/snack_bar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

const QDateTime kStart(QDate(2025, 3, 10), QTime(8, 30));

TEST(ManualClockTest, FiresWaitsInTheOrderOfTheirEndsEachAtItsOwnMoment)
{
    ManualClock clock(kStart);
    QObject context;
    std::vector<std::pair<QString, QDateTime>> fired;
    // The name is copied into each callback, while the clock and the list are referred to, so
    // now() is read at the moment of firing.
    const auto record = [&](const QString &name) { return [&, name] { fired.emplace_back(name, clock.now()); }; };
    clock.after(300ms, &context, record(u"c"_s));
    clock.after(100ms, &context, record(u"a"_s));
    const std::unique_ptr<ClockTimer> timer = clock.createTimer(record(u"b"_s));
    timer->start(200ms);
    clock.after(100ms, nullptr, record(u"a2"_s));

    clock.advance(250ms);
    // Waits ending together fire in the order they were started, so "a" comes before "a2", and a
    // null context doesn't stop a wait. Each sees its own end as the time, not the 250 ms target;
    // "c" at 300 ms stays pending.
    const std::vector<std::pair<QString, QDateTime>> expected{
        {u"a"_s, kStart.addMSecs(100)}, {u"a2"_s, kStart.addMSecs(100)}, {u"b"_s, kStart.addMSecs(200)}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock.now(), kStart.addMSecs(250));
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(clock.pendingCount(), 1);
}

TEST(ManualClockTest, FiresWaitsStartedDuringTheStepWhenTheyEndWithinIt)
{
    ManualClock clock(kStart);
    int ticks = 0;
    // Declared before it is assigned because the callback restarts the timer through this
    // variable.
    std::unique_ptr<ClockTimer> timer;
    timer = clock.createTimer([&] {
        if (++ticks < 5)
            timer->start(100ms);
    });
    timer->start(100ms);
    // Restarts count from each firing, so ends at 100, 200 and 300 ms fall within the step and the
    // one at 400 ms waits. The next step runs the fourth and fifth ticks, after which nothing is
    // restarted.
    clock.advance(350ms);
    EXPECT_EQ(ticks, 3);
    clock.advance(1h);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(clock.today(), kStart.date());
}

TEST(ManualClockTest, StoppedDestroyedAndOrphanedWaitsNeverFire)
{
    ManualClock clock(kStart);
    int fired = 0;
    const std::unique_ptr<ClockTimer> stopped = clock.createTimer([&] { ++fired; });
    stopped->start(10ms);
    stopped->stop();
    // The returned timer is a temporary, destroyed at the end of this statement with its wait
    // still running.
    clock.createTimer([&] { ++fired; })->start(10ms);
    {
        QObject gone;
        clock.after(10ms, &gone, [&] { ++fired; });
    }
    clock.advance(1s);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(ManualClockTest, RestartingATimerMovesItsEnd)
{
    ManualClock clock(kStart);
    int fired = 0;
    const std::unique_ptr<ClockTimer> timer = clock.createTimer([&] { ++fired; });
    timer->start(100ms);
    clock.advance(90ms);
    // The end moves from 100 ms to 90 + 100 = 190 ms: nothing has fired at 180 ms, and the last 10
    // ms reach it.
    timer->start(100ms);
    clock.advance(90ms);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer->isActive());
    clock.advance(10ms);
    EXPECT_EQ(fired, 1);
}

TEST(ManualClockTest, SettingTheWallTimeKeepsWhatRunningWaitsHaveLeft)
{
    ManualClock clock(kStart);
    int fired = 0;
    const std::unique_ptr<ClockTimer> timer = clock.createTimer([&] { ++fired; });
    timer->start(1min);
    const QDateTime midnight(QDate(2025, 12, 31), QTime(23, 59, 30));
    // The jump neither fires the timer nor shortens its minute. Sixty seconds after 23:59:30 it is
    // 00:00:30, so the date has changed too.
    clock.setNow(midnight);
    EXPECT_EQ(clock.today(), QDate(2025, 12, 31));
    clock.advance(59s);
    EXPECT_EQ(fired, 0);
    clock.advance(1s);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(clock.today(), QDate(2026, 1, 1));
}

TEST(SystemClockTest, ReadsTheWallTimeAndRunsOnQtTimers)
{
    const std::shared_ptr<Clock> clock = Clock::system();
    const QDateTime before = QDateTime::currentDateTime();
    EXPECT_GE(clock->now(), before);
    QObject context;
    bool ran = false;
    clock->after(0ms, &context, [&ran] { ran = true; });
    // This clock needs a running event loop, so events are processed by hand, with five seconds as
    // the limit before the check fails.
    const QDeadlineTimer deadline(5000);
    while (!ran && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(ran);
}

TEST(SnackBarClockTest, GoesAwayWhenItsTimeIsUpAndNotBefore)
{
    const auto clock = std::make_shared<ManualClock>(kStart);
    QWidget window;
    window.resize(600, 400);
    // Its time runs from when it shows.
    window.show();
    SnackBar::show(&window, u"Salvato"_s, kSnackGreen, 4s, clock);
    clock->advance(3999ms);
    ASSERT_NE(SnackBar::current(&window), nullptr);
    clock->advance(1ms);
    EXPECT_EQ(SnackBar::current(&window), nullptr);
    // A bar replaced before its time leaves a wait that finds it gone.
    SnackBar::show(&window, u"Primo"_s, kSnackBlue, 4s, clock);
    // Deferred deletions are delivered by hand, as no event loop runs here. The second flush
    // clears away a replaced bar before the waits of both bars end in the same step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SnackBar::show(&window, u"Secondo"_s, kSnackBlue, 4s, clock);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock->advance(4s);
    EXPECT_EQ(SnackBar::current(&window), nullptr);
    EXPECT_EQ(clock->pendingCount(), 0);
}

} // namespace
} // namespace korvan

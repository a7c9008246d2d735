/*
 * Runs a live list holder against a manual clock and loads answered by hand, so each test decides
 * the order of answers, feed deliveries and timer ticks. Starting a list that has a read asks for
 * load 0 and follows the feed; a delivery or a tick then leads to a further load, and tests settle
 * loads by number, counted from 0. A delivery is read after the coalescing delay, so the clock
 * must advance before the load it causes can be answered. Stop, close and restart are judged by
 * the states, the loads asked and the subscriptions still alive.
 */
#include "core/blocs/live_list_cubit.h"
#include "core/data/app_exception.h"
#include "core/time/manual_clock.h"
#include "holder_test_support.h"
#include "pending_answer.h"

#include <gtest/gtest.h>

#include <QPointer>

using namespace korvan;
using namespace korvan::testing;
using namespace std::chrono_literals;

namespace {

using Items = std::vector<Row>;
using Holder = LiveListCubit<Row>;

// A list's sources over answers given by hand and feeds the test delivers on.
struct FakeSources
{
    PendingAnswers<Items> answers;
    // A QPointer turns null when its object is destroyed, so live() can count the subscriptions
    // left without touching a deleted one.
    std::vector<QPointer<QObject>> subscriptions;
    // Callbacks stay here after their subscription is gone, which lets a test make a delivery that
    // comes too late.
    std::vector<std::function<void()>> deliveries;
    std::vector<std::function<void(const QString &)>> errors;
    bool throwOnFollow = false;

    // The lambdas capture this object, so it must outlive the holder using them. The fixture
    // declares fake before holder, and members are destroyed in reverse order.
    Holder::Sources sources(std::optional<std::chrono::milliseconds> refresh = std::nullopt)
    {
        return {.load = [this] { return answers.next(); },
                .follow =
                    [this](QObject *owner, Holder::Sources::OnChange onChange, Holder::Sources::OnError onError) {
                        // Thrown before anything is recorded, so a failed follow leaves the three
                        // vectors the same length and their indexes still match.
                        if (throwOnFollow)
                            throw std::runtime_error("no channel");
                        // As a child of the owner the subscription dies with it, which is how
                        // live() sees that the holder dropped a feed.
                        subscriptions.emplace_back(new QObject(owner));
                        deliveries.push_back(std::move(onChange));
                        errors.push_back(std::move(onError));
                    },
                .feedErrorLine = QStringLiteral("feed error: "),
                .refreshEvery = refresh};
    }
    [[nodiscard]] int live() const
    {
        return int(
            std::count_if(subscriptions.begin(), subscriptions.end(), [](const auto &s) { return !s.isNull(); }));
    }
};

class LiveListCubitTest : public ::testing::Test
{
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    FakeSources fake;
    std::unique_ptr<Holder> holder;

    void build(std::optional<std::chrono::milliseconds> refresh = std::nullopt)
    {
        holder = std::make_unique<Holder>(fake.sources(refresh), clock);
    }
    // Settles the load with that number, then lets the result reach the holder, so the state can
    // be checked on the next line.
    void answer(int index, Items items)
    {
        fake.answers.resolve(index, std::move(items));
        letAnswersArrive();
    }
    void failAnswer(int index, const QString &text)
    {
        fake.answers.fail(index, std::make_exception_ptr(AppException(text)));
        letAnswersArrive();
    }
};

TEST_F(LiveListCubitTest, NothingLoadsBeforeStartAndStartShowsLoadingOnceThenTheRows)
{
    build();
    EXPECT_EQ(holder->state().status, ListStatus::initial);
    EXPECT_EQ(fake.answers.asked(), 0);
    StateRecorder<Holder> recorder(*holder);
    holder->startListening();
    answer(0, {row("a", "a")});
    ASSERT_EQ(recorder.states().size(), 2u);
    EXPECT_EQ(recorder.states()[0].status, ListStatus::loading);
    EXPECT_EQ(recorder.states()[1].status, ListStatus::ready);
    EXPECT_EQ(holder->state().rows, Items{row("a", "a")});
}

// Which emissions keep what: a failure keeps the rows, loading and success keep the last error text.
TEST_F(LiveListCubitTest, FailureKeepsRowsAndLaterStatesKeepTheErrorText)
{
    build();
    holder->startListening();
    answer(0, {row("a", "a")});
    fake.deliveries.at(0)();
    // The delivery has only scheduled a read; load 1 does not exist until the delay has passed.
    clock->advance(Holder::kCoalesceDelay);
    failAnswer(1, QStringLiteral("Errore nel recupero dei task: giù"));
    EXPECT_EQ(holder->state().status, ListStatus::error);
    EXPECT_EQ(holder->state().rows, Items{row("a", "a")});
    EXPECT_EQ(holder->state().error, QStringLiteral("Exception: Errore nel recupero dei task: giù"));
    holder->startListening();
    EXPECT_EQ(holder->state().status, ListStatus::loading);
    EXPECT_EQ(holder->state().rows, Items{row("a", "a")});
    // The text of failed load 1 is still there while load 2 runs, and below even after load 2
    // succeeds.
    EXPECT_FALSE(holder->state().error.isEmpty());
    answer(2, {row("b", "b")});
    EXPECT_EQ(holder->state().status, ListStatus::ready);
    EXPECT_EQ(holder->state().rows, Items{row("b", "b")});
    EXPECT_FALSE(holder->state().error.isEmpty());
}

TEST_F(LiveListCubitTest, SourcesThatClearTheErrorForgetItOnLoadingAndSuccessOnly)
{
    Holder::Sources sources = fake.sources();
    sources.clearsError = true;
    holder = std::make_unique<Holder>(std::move(sources), clock);
    holder->startListening();
    answer(0, {row("a", "a")});
    holder->startListening();
    failAnswer(1, QStringLiteral("giù"));
    EXPECT_EQ(holder->state().rows, Items{row("a", "a")});
    ASSERT_FALSE(holder->state().error.isEmpty());
    holder->startListening();
    EXPECT_EQ(holder->state().status, ListStatus::loading);
    EXPECT_TRUE(holder->state().error.isEmpty());
    failAnswer(2, QStringLiteral("ancora giù"));
    // Each start followed the feed anew, so the last callback belongs to the subscription of the
    // third start.
    fake.deliveries.back()();
    clock->advance(Holder::kCoalesceDelay);
    answer(3, {row("b", "b")});
    EXPECT_EQ(holder->state().status, ListStatus::ready);
    EXPECT_TRUE(holder->state().error.isEmpty());
}

TEST_F(LiveListCubitTest, WithoutAReadEveryLoadDoesNothingButTheFeedsAndTimerRun)
{
    Holder::Sources sources = fake.sources(30s);
    sources.load = nullptr;
    holder = std::make_unique<Holder>(std::move(sources), clock);
    holder->startListening();
    // Taken after the start, so the comparison below shows that neither the delivery nor the tick
    // at 30 s began another load.
    const quint64 started = holder->generation();
    fake.deliveries.at(0)();
    clock->advance(30s);
    letAnswersArrive();
    // Starting still emits loading, and with no read there is no answer to move the list on from
    // it.
    EXPECT_EQ(holder->state().status, ListStatus::loading);
    EXPECT_EQ(holder->generation(), started);
    EXPECT_EQ(fake.live(), 1);
    EXPECT_TRUE(holder->isRefreshing());
}

TEST_F(LiveListCubitTest, AnOlderLoadFinishingLastChangesNothing)
{
    build();
    holder->startListening();
    fake.deliveries.at(0)();
    clock->advance(Holder::kCoalesceDelay);
    ASSERT_EQ(fake.answers.asked(), 2);
    // The loads are answered in reverse order: load 1 sets the rows, and load 0 must then be
    // ignored although it arrives last.
    answer(1, {row("newer", "newer")});
    answer(0, {row("older", "older")});
    EXPECT_EQ(holder->state().rows, Items{row("newer", "newer")});
}

TEST_F(LiveListCubitTest, DeliveriesCloseTogetherAreReadOnceWithinHalfASecond)
{
    build();
    holder->startListening();
    answer(0, {});
    // Deliveries come at 0, 90, 180, 270 and 360 ms, and the loop ends at 450 ms. The read is due
    // one delay after the first of them; if each delivery restarted the wait, the last would push
    // it to 360 ms plus the delay and the final check would still see one load.
    for (int i = 0; i < 5; ++i) {
        fake.deliveries.at(0)();
        clock->advance(90ms);
    }
    EXPECT_EQ(fake.answers.asked(), 1);
    clock->advance(Holder::kCoalesceDelay - 450ms);
    EXPECT_EQ(fake.answers.asked(), 2);
}

TEST_F(LiveListCubitTest, StartingTwiceLeavesOneSubscriptionAndOneTimer)
{
    build(30s);
    holder->startListening();
    holder->startListening();
    EXPECT_EQ(fake.live(), 1);
    EXPECT_TRUE(holder->isRefreshing());
    // One pending entry means that the second start replaced the timer of the first instead of
    // adding its own.
    EXPECT_EQ(clock->pendingCount(), 1);
}

TEST_F(LiveListCubitTest, TheTimerFirstTicksAfterAFullInterval)
{
    build(30s);
    holder->startListening();
    answer(0, {});
    // 29999 ms is one short of the interval, so the count is still the load made by the start. The
    // next millisecond brings load 1, and another 30 s brings load 2.
    clock->advance(29999ms);
    EXPECT_EQ(fake.answers.asked(), 1);
    clock->advance(1ms);
    EXPECT_EQ(fake.answers.asked(), 2);
    answer(1, {});
    clock->advance(30s);
    EXPECT_EQ(fake.answers.asked(), 3);
}

// A list fed only by its feeds would otherwise wait for a delivery that a feed started while the
// backend was away never makes.
TEST_F(LiveListCubitTest, WithoutATimerAFailedReadIsRetriedUntilOneSucceeds)
{
    build();
    holder->startListening();
    failAnswer(0, QStringLiteral("giù"));
    // No refresh interval was given, so what is running here is the retry after the failure.
    EXPECT_TRUE(holder->isRefreshing());
    clock->advance(Holder::kRetryAfterFailure - 1ms);
    EXPECT_EQ(fake.answers.asked(), 1);
    clock->advance(1ms);
    ASSERT_EQ(fake.answers.asked(), 2);
    failAnswer(1, QStringLiteral("ancora giù"));
    clock->advance(Holder::kRetryAfterFailure);
    ASSERT_EQ(fake.answers.asked(), 3);
    answer(2, {row("a", "a")});
    EXPECT_EQ(holder->state().status, ListStatus::ready);
    EXPECT_FALSE(holder->isRefreshing());
    // A retry left over from the failures would ask for load 3 here.
    clock->advance(Holder::kRetryAfterFailure);
    EXPECT_EQ(fake.answers.asked(), 3);

    // A delivery's good read ends a retry that was waiting; a stop ends it too.
    fake.deliveries.at(0)();
    clock->advance(Holder::kCoalesceDelay);
    failAnswer(3, QStringLiteral("giù"));
    fake.deliveries.at(0)();
    clock->advance(Holder::kCoalesceDelay);
    // Load 3 failed and left a retry waiting; load 4 came from the delivery, and its success must
    // cancel that retry.
    answer(4, {row("b", "b")});
    EXPECT_FALSE(holder->isRefreshing());
    fake.deliveries.at(0)();
    clock->advance(Holder::kCoalesceDelay);
    failAnswer(5, QStringLiteral("giù"));
    holder->stopListening();
    clock->advance(Holder::kRetryAfterFailure);
    // Loads 0 to 5 make six; a retry of load 5 that survived the stop would make seven.
    EXPECT_EQ(fake.answers.asked(), 6);
}

TEST_F(LiveListCubitTest, AfterStopNothingIsLoadedOrEmittedAndTheStateStays)
{
    build(30s);
    holder->startListening();
    answer(0, {row("a", "a")});
    // Leaves load 1 unanswered when the list stops, so its answer arrives afterwards.
    fake.deliveries.at(0)();
    clock->advance(Holder::kCoalesceDelay);
    ASSERT_EQ(fake.answers.asked(), 2);
    StateRecorder<Holder> recorder(*holder);
    holder->stopListening();
    EXPECT_EQ(fake.live(), 0);
    EXPECT_EQ(clock->pendingCount(), 0);
    answer(1, {row("late", "late")});
    fake.deliveries.at(0)();
    // Two whole refresh intervals, and more than enough time for a delivery to be read if either
    // were still active.
    clock->advance(60s);
    EXPECT_EQ(fake.answers.asked(), 2);
    EXPECT_TRUE(recorder.states().empty());
    EXPECT_EQ(holder->state().rows, Items{row("a", "a")});
}

TEST_F(LiveListCubitTest, ALateAnswerAfterCloseIsDroppedAndCloseEndsTheFeeds)
{
    build(30s);
    holder->startListening();
    StateRecorder<Holder> recorder(*holder);
    holder->close();
    answer(0, {row("late", "late")});
    EXPECT_TRUE(recorder.states().empty());
    EXPECT_EQ(fake.live(), 0);
    // Closing is final: a new start asks for nothing, and the count stays at the one load from
    // before.
    holder->startListening();
    EXPECT_EQ(fake.answers.asked(), 1);
}

TEST_F(LiveListCubitTest, AFeedThatCannotBeFollowedIsLoggedAndTheListStillLoads)
{
    fake.throwOnFollow = true;
    build();
    holder->startListening();
    answer(0, {row("a", "a")});
    EXPECT_EQ(holder->state().status, ListStatus::ready);
    // The follow threw, so no subscription is counted, yet the load from the same start went
    // through.
    EXPECT_EQ(holder->subscriptionCount(), 0);
}

TEST_F(LiveListCubitTest, AFeedErrorIsOnlyLoggedAndTheSubscriptionStays)
{
    build();
    holder->startListening();
    answer(0, {row("a", "a")});
    fake.errors.at(0)(QStringLiteral("canale chiuso"));
    EXPECT_EQ(fake.live(), 1);
    EXPECT_EQ(holder->state().status, ListStatus::ready);
}

} // namespace

/*
 * Drives a card's list holder through start, reads, feed deliveries, timers, stop and close, with
 * no backend and no real waiting. The fake sources give each read a pending answer and keep the
 * callbacks the holder registers, so a test decides when a read ends, in which order, and when a
 * feed speaks. Reads are numbered from 0 in the order they are asked. Advancing the manual clock
 * is what makes coalesced deliveries, refreshes and retries fall due. The last test uses a real
 * repository instead, for the case with no staff member.
 */
#include "core/data/app_exception.h"
#include "core/time/manual_clock.h"
#include "features/home/blocs/dashboard_list_cubit.h"
#include "features/home/blocs/dashboard_task_list_cubit.h"
#include "features/tasks/data/tasks_repository.h"
#include "holder_test_support.h"
#include "pending_answer.h"

#include <supabase/client.h>

#include <gtest/gtest.h>

#include <QPointer>

using namespace korvan;
using namespace korvan::testing;
using namespace std::chrono_literals;

namespace {

using Items = std::vector<QString>;
using Holder = DashboardListCubit<QString>;

// A card's sources over answers given by hand and feeds the test delivers on.
struct FakeSources
{
    PendingAnswers<Items> answers;
    // A QPointer turns null when its object is destroyed, so a dropped subscription shows up here
    // without the holder reporting it.
    std::vector<QPointer<QObject>> subscriptions;
    // Callbacks stay here after their subscription is gone, which lets a test deliver on a feed
    // that was already stopped. Each start appends a new entry.
    std::vector<std::function<void()>> deliveries;
    std::vector<std::function<void(const QString &)>> errors;
    bool throwOnFollow = false;

    // The lambdas capture this object, so it must outlive the holder built from them.
    Holder::Sources sources(std::optional<std::chrono::milliseconds> refresh = std::nullopt)
    {
        return {.load = [this] { return answers.next(); },
                .follow =
                    [this](QObject *owner, Holder::Sources::OnChange onChange, Holder::Sources::OnError onError) {
                        // Throws before anything is recorded, so a failed follow leaves the three
                        // vectors as they were.
                        if (throwOnFollow)
                            throw std::runtime_error("no channel");
                        // The subscription is a child of the owner the holder passes in: it lives
                        // until that owner, or the subscription itself, is deleted.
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

class DashboardListCubitTest : public ::testing::Test
{
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    FakeSources fake;
    // Declared after the clock and the sources, so it is destroyed before them and its callbacks
    // never reach a dead fake.
    std::unique_ptr<Holder> holder;

    void build(std::optional<std::chrono::milliseconds> refresh = std::nullopt)
    {
        holder = std::make_unique<Holder>(fake.sources(refresh), clock);
    }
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

TEST_F(DashboardListCubitTest, NothingLoadsBeforeStartAndStartShowsLoadingOnceThenTheRows)
{
    build();
    EXPECT_EQ(holder->state().status, DashboardListStatus::initial);
    EXPECT_EQ(fake.answers.asked(), 0);
    // Attached after the initial state was checked, so the two states counted below are the ones
    // that start and the answer emit.
    StateRecorder<Holder> recorder(*holder);
    holder->startListening();
    answer(0, {QStringLiteral("a")});
    ASSERT_EQ(recorder.states().size(), 2u);
    EXPECT_EQ(recorder.states()[0].status, DashboardListStatus::loading);
    EXPECT_EQ(recorder.states()[1].status, DashboardListStatus::success);
    EXPECT_EQ(holder->state().items, Items{QStringLiteral("a")});
}

// Which emissions keep what: a failure keeps the rows, loading and success keep the last error text.
TEST_F(DashboardListCubitTest, FailureKeepsRowsAndLaterStatesKeepTheErrorText)
{
    build();
    holder->startListening();
    answer(0, {QStringLiteral("a")});
    fake.deliveries.at(0)();
    // A delivery does not read at once. The read numbered 1 exists only after the coalescing delay
    // has passed, so failing it earlier would be too soon.
    clock->advance(Holder::kCoalesceDelay);
    failAnswer(1, QStringLiteral("Errore nel recupero dei task: giù"));
    EXPECT_EQ(holder->state().status, DashboardListStatus::failure);
    EXPECT_EQ(holder->state().items, Items{QStringLiteral("a")});
    // The state puts "Exception: " in front of the text the exception was built with.
    EXPECT_EQ(holder->state().errorMessage, QStringLiteral("Exception: Errore nel recupero dei task: giù"));
    // Starting again while already started goes back to loading and asks for read 2, with the old
    // rows still in place.
    holder->startListening();
    EXPECT_EQ(holder->state().status, DashboardListStatus::loading);
    EXPECT_EQ(holder->state().items, Items{QStringLiteral("a")});
    EXPECT_TRUE(holder->state().errorMessage.has_value());
    answer(2, {QStringLiteral("b")});
    EXPECT_EQ(holder->state().status, DashboardListStatus::success);
    EXPECT_EQ(holder->state().items, Items{QStringLiteral("b")});
    EXPECT_TRUE(holder->state().errorMessage.has_value());
}

TEST_F(DashboardListCubitTest, SourcesThatClearTheErrorForgetItOnLoadingAndSuccessOnly)
{
    // The sources are changed by hand here because build() has no parameter for clearsError.
    Holder::Sources sources = fake.sources();
    sources.clearsError = true;
    holder = std::make_unique<Holder>(std::move(sources), clock);
    holder->startListening();
    answer(0, {QStringLiteral("a")});
    holder->startListening();
    failAnswer(1, QStringLiteral("giù"));
    // Clearing the error does not touch the rows: the failure of read 1 keeps "a" and sets a new
    // text.
    EXPECT_EQ(holder->state().items, Items{QStringLiteral("a")});
    ASSERT_TRUE(holder->state().errorMessage.has_value());
    holder->startListening();
    EXPECT_EQ(holder->state().status, DashboardListStatus::loading);
    EXPECT_FALSE(holder->state().errorMessage.has_value());
    failAnswer(2, QStringLiteral("ancora giù"));
    // Three starts followed the feed three times, so the current callback is the last one; the
    // earlier two belong to replaced subscriptions.
    fake.deliveries.back()();
    clock->advance(Holder::kCoalesceDelay);
    answer(3, {QStringLiteral("b")});
    EXPECT_EQ(holder->state().status, DashboardListStatus::success);
    EXPECT_FALSE(holder->state().errorMessage.has_value());
}

TEST_F(DashboardListCubitTest, WithoutAReadEveryLoadDoesNothingButTheFeedsAndTimerRun)
{
    Holder::Sources sources = fake.sources(30s);
    // An empty load function is a valid source: the holder must test for it before calling, on
    // start, on a delivery and on a timer tick.
    sources.load = nullptr;
    holder = std::make_unique<Holder>(std::move(sources), clock);
    holder->startListening();
    // Taken after the start, so an unchanged value shows that neither the delivery nor the tick at
    // 30 s began a load.
    const quint64 started = holder->generation();
    fake.deliveries.at(0)();
    clock->advance(30s);
    letAnswersArrive();
    EXPECT_EQ(holder->state().status, DashboardListStatus::loading);
    EXPECT_EQ(holder->generation(), started);
    EXPECT_EQ(fake.live(), 1);
    EXPECT_TRUE(holder->isRefreshing());
}

TEST_F(DashboardListCubitTest, AnOlderLoadFinishingLastChangesNothing)
{
    build();
    holder->startListening();
    // Read 0 is still open when this delivery leads to read 1, so two loads overlap and can be
    // answered in reverse order.
    fake.deliveries.at(0)();
    clock->advance(Holder::kCoalesceDelay);
    ASSERT_EQ(fake.answers.asked(), 2);
    answer(1, {QStringLiteral("newer")});
    answer(0, {QStringLiteral("older")});
    EXPECT_EQ(holder->state().items, Items{QStringLiteral("newer")});
}

TEST_F(DashboardListCubitTest, DeliveriesCloseTogetherAreReadOnceWithinHalfASecond)
{
    build();
    holder->startListening();
    answer(0, {});
    // Deliveries come at 0, 90, 180, 270 and 360 ms, and the clock ends at 450 ms with no second
    // read yet.
    for (int i = 0; i < 5; ++i) {
        fake.deliveries.at(0)();
        clock->advance(90ms);
    }
    EXPECT_EQ(fake.answers.asked(), 1);
    // Ends exactly one delay after the first delivery. A delay restarted by each delivery would
    // run from 360 ms and still be waiting here.
    clock->advance(Holder::kCoalesceDelay - 450ms);
    EXPECT_EQ(fake.answers.asked(), 2);
}

TEST_F(DashboardListCubitTest, StartingTwiceLeavesOneSubscriptionAndOneTimer)
{
    build(30s);
    holder->startListening();
    holder->startListening();
    EXPECT_EQ(fake.live(), 1);
    EXPECT_TRUE(holder->isRefreshing());
    // The second start must cancel the first timer, otherwise two would be pending and the card
    // would read twice per interval.
    EXPECT_EQ(clock->pendingCount(), 1);
}

TEST_F(DashboardListCubitTest, TheTimerFirstTicksAfterAFullInterval)
{
    build(30s);
    holder->startListening();
    answer(0, {});
    // One millisecond short of the interval: only the read made by the start has been asked. The
    // next tick comes 30 s after the first, at 60 s.
    clock->advance(29999ms);
    EXPECT_EQ(fake.answers.asked(), 1);
    clock->advance(1ms);
    EXPECT_EQ(fake.answers.asked(), 2);
    answer(1, {});
    clock->advance(30s);
    EXPECT_EQ(fake.answers.asked(), 3);
}

// A card fed only by its feeds would otherwise wait for a delivery that a feed started while the
// backend was away never makes.
TEST_F(DashboardListCubitTest, WithoutATimerAFailedReadIsRetriedUntilOneSucceeds)
{
    build();
    holder->startListening();
    failAnswer(0, QStringLiteral("giù"));
    // With no refresh interval given, this is true only while a retry is waiting, and turns false
    // after a good read.
    EXPECT_TRUE(holder->isRefreshing());
    clock->advance(Holder::kRetryAfterFailure - 1ms);
    EXPECT_EQ(fake.answers.asked(), 1);
    clock->advance(1ms);
    ASSERT_EQ(fake.answers.asked(), 2);
    failAnswer(1, QStringLiteral("ancora giù"));
    // The second failure waits the same delay as the first.
    clock->advance(Holder::kRetryAfterFailure);
    ASSERT_EQ(fake.answers.asked(), 3);
    answer(2, {QStringLiteral("a")});
    EXPECT_EQ(holder->state().status, DashboardListStatus::success);
    EXPECT_FALSE(holder->isRefreshing());
    clock->advance(Holder::kRetryAfterFailure);
    EXPECT_EQ(fake.answers.asked(), 3);

    // A delivery's good read ends a retry that was waiting; a stop ends it too.
    fake.deliveries.at(0)();
    clock->advance(Holder::kCoalesceDelay);
    failAnswer(3, QStringLiteral("giù"));
    fake.deliveries.at(0)();
    clock->advance(Holder::kCoalesceDelay);
    // Read 4 comes from the delivery, before the retry armed by read 3 is due, and its success
    // cancels that retry.
    answer(4, {QStringLiteral("b")});
    EXPECT_FALSE(holder->isRefreshing());
    fake.deliveries.at(0)();
    clock->advance(Holder::kCoalesceDelay);
    failAnswer(5, QStringLiteral("giù"));
    holder->stopListening();
    clock->advance(Holder::kRetryAfterFailure);
    // Reads 0 to 5 make six. A retry that outlived the stop would have made a seventh.
    EXPECT_EQ(fake.answers.asked(), 6);
}

TEST_F(DashboardListCubitTest, AfterStopNothingIsLoadedOrEmittedAndTheStateStays)
{
    build(30s);
    holder->startListening();
    answer(0, {QStringLiteral("a")});
    fake.deliveries.at(0)();
    clock->advance(Holder::kCoalesceDelay);
    // Read 1 is deliberately left open, so the stop happens with an answer still on its way.
    ASSERT_EQ(fake.answers.asked(), 2);
    StateRecorder<Holder> recorder(*holder);
    holder->stopListening();
    EXPECT_EQ(fake.live(), 0);
    EXPECT_EQ(clock->pendingCount(), 0);
    answer(1, {QStringLiteral("late")});
    // The saved callback is called although its subscription is gone, and the 60 s that follow
    // cover two refresh intervals; neither may lead to a read.
    fake.deliveries.at(0)();
    clock->advance(60s);
    EXPECT_EQ(fake.answers.asked(), 2);
    EXPECT_TRUE(recorder.states().empty());
    EXPECT_EQ(holder->state().items, Items{QStringLiteral("a")});
}

TEST_F(DashboardListCubitTest, ALateAnswerAfterCloseIsDroppedAndCloseEndsTheFeeds)
{
    build(30s);
    holder->startListening();
    StateRecorder<Holder> recorder(*holder);
    holder->close();
    answer(0, {QStringLiteral("late")});
    EXPECT_TRUE(recorder.states().empty());
    EXPECT_EQ(fake.live(), 0);
    // Close is final, unlike stop: a later start asks for nothing, so the count stays at the one
    // read made before.
    holder->startListening();
    EXPECT_EQ(fake.answers.asked(), 1);
}

TEST_F(DashboardListCubitTest, AFeedThatCannotBeFollowedIsLoggedAndTheCardStillLoads)
{
    fake.throwOnFollow = true;
    build();
    holder->startListening();
    answer(0, {QStringLiteral("a")});
    EXPECT_EQ(holder->state().status, DashboardListStatus::success);
    // The exception from follow must not leave startListening(), or the read that fills the card
    // would never be asked.
    EXPECT_EQ(holder->subscriptionCount(), 0);
}

TEST_F(DashboardListCubitTest, AFeedErrorIsOnlyLoggedAndTheSubscriptionStays)
{
    build();
    holder->startListening();
    answer(0, {QStringLiteral("a")});
    // A feed error reaches the holder through its own callback and does not turn the shown success
    // into a failure.
    fake.errors.at(0)(QStringLiteral("canale chiuso"));
    EXPECT_EQ(fake.live(), 1);
    EXPECT_EQ(holder->state().status, DashboardListStatus::success);
}

// The card of someone who is nobody: with no staff member the client is never asked, so a backend
// that cannot be reached still gives the empty, successful list.
TEST(DashboardTaskListCubit, WithoutAStaffMemberNothingIsAskedAndTheListIsEmpty)
{
    auto client = std::make_shared<supabase::Client>(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("key"));
    auto repository = std::make_shared<TasksRepository>(client);
    DashboardTaskListCubit holder(DashboardTaskListCubit::over(repository, QStringLiteral("company"), std::nullopt),
                                  std::make_shared<ManualClock>());
    holder.startListening();
    ASSERT_TRUE(settle([&] { return holder.state().status != DashboardListStatus::loading; }));
    EXPECT_EQ(holder.state().status, DashboardListStatus::success);
    EXPECT_TRUE(holder.state().items.empty());
    // Without a staff member no feed is followed either, so the card holds no subscription.
    EXPECT_EQ(holder.subscriptionCount(), 0);
}

} // namespace

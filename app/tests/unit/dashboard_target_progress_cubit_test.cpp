/*
 * Checks the holder behind the dashboard's target progress, which loads in two steps: first the
 * month's target for a store, then the progress of that target. The fixture replaces both reads
 * with queues answered by hand and the change signals with streams fired by hand, so a test can
 * deliver answers late, out of order or as failures and count the reads asked. One test wires the
 * change signals of the real repositories instead, and the last one checks the share computed by
 * the state alone, without a holder.
 */
#include "core/data/app_exception.h"
#include "core/time/manual_clock.h"
#include "features/operations/data/operations_repository.h"
#include "features/targets/blocs/dashboard_target_progress_cubit.h"
#include "features/targets/data/targets_repository.h"
#include "holder_test_support.h"
#include "pending_answer.h"

#include <QObject>
#include <QUrl>

#include <supabase/client.h>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using Status = DashboardTargetProgressStatus;

// A change stream the test fires by hand; a renaming is its event, so that no signal of its own is needed.
class FakeStream final : public QObject
{
public:
    // Qt emits objectNameChanged only when the name really differs, so the counter gives a new
    // name each time; setting the same name twice would fire once.
    void fire() { setObjectName(QString::number(++m_events)); }
    // QObject::receivers is protected, which is why the stream is a subclass and not a plain
    // QObject.
    [[nodiscard]] int listeners() const { return receivers(SIGNAL(objectNameChanged(QString))); }

private:
    int m_events = 0;
};

// The share entries carry only a staff id, m0, m1 and so on. Their number is what matters, since
// it is what the team's target gets divided by.
TargetModel targetWithShares(const char *id, int shares, qint64 mnp1)
{
    TargetModel target = TargetModel::empty(QDateTime(QDate(2025, 3, 18), QTime(9, 0)));
    target.id = QString::fromLatin1(id);
    target.storeId = u"s1"_s;
    target.metrics.mnp1 = mnp1;
    for (int i = 0; i < shares; ++i)
        target.individualTargets.push_back({.staffId = u"m%1"_s.arg(i)});
    return target;
}

TargetProgressModel progressOf(const TargetModel &target, qint64 mnpSold)
{
    TargetProgressModel progress{.targetId = target.id.value_or(QString()),
                                 .storeId = target.storeId,
                                 .totalWorkingDays = 26,
                                 .elapsedWorkingDays = 15,
                                 .remainingWorkingDays = 12};
    progress.categories.append(
        CategoryProgress::calculate(u"mnp"_s, u"MNP"_s, mnpSold, target.metrics.mnp1, 0, 15, 12, 26));
    // The copy is taken before anything is added to staffProgress, so the member's entry has the
    // team's figures but an empty staff list of its own.
    TargetProgressModel own = progress;
    own.staffId = u"own"_s;
    progress.staffProgress.push_back(own);
    return progress;
}

// The holder over fakes whose answers the test gives by hand, in any order.
class DashboardTargetProgressTest : public ::testing::Test
{
protected:
    // Builds the holder over the fixture's queues and streams. The closures keep pointers into the
    // fixture, so the holder must not outlive it; the tests hold it in a local variable.
    std::unique_ptr<DashboardTargetProgressCubit> holder(std::optional<QString> storeId = u"s1"_s)
    {
        DashboardTargetSources sources{
            .targetForMonth =
                [this](QDateTime month, QString askedStore) {
                    // Month and store are recorded at the moment of asking, so a test can check
                    // what was requested without answering it.
                    m_months.push_back(month);
                    m_stores.push_back(askedStore);
                    return m_targets.next();
                },
            .progressOf = [this](TargetModel, QDateTime) { return m_progress.next(); },
            .changeStreams = {},
        };
        for (FakeStream *stream : {&m_operations, &m_targetEvents})
            sources.changeStreams.push_back([stream](QObject *receiver, std::function<void()> onChange) {
                // The receiver is the connection's context object, so Qt drops the connection when
                // it is destroyed. The inner lambda discards the new name, which means nothing to
                // the holder.
                return QObject::connect(stream, &QObject::objectNameChanged, receiver, [onChange] { onChange(); });
            });
        return std::make_unique<DashboardTargetProgressCubit>(std::move(sources), m_clock, u"c1"_s, u"me"_s,
                                                              std::move(storeId));
    }

    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 18), QTime(9, 0)));
    testing::PendingAnswers<std::optional<TargetModel>> m_targets;
    testing::PendingAnswers<TargetProgressModel> m_progress;
    FakeStream m_operations;
    FakeStream m_targetEvents;
    std::vector<QDateTime> m_months;
    QStringList m_stores;
};

// A second start replaces the subscriptions and the timer instead of adding to them, though it
// does read again.
TEST_F(DashboardTargetProgressTest, StartingTwiceLeavesOneSubscriptionPerStreamAndOneTimer)
{
    auto cubit = holder();
    cubit->startListening();
    cubit->startListening();
    EXPECT_EQ(m_operations.listeners(), 1);
    EXPECT_EQ(m_targetEvents.listeners(), 1);
    EXPECT_EQ(m_clock->pendingCount(), 1);
    EXPECT_EQ(cubit->state().status, Status::loading);
    m_targetEvents.fire();
    m_operations.fire();
    m_clock->advance(DashboardTargetProgressCubit::kRefreshInterval);
    // Two starts, two stream events and one timer tick make five reads. With doubled subscriptions
    // or a second timer the count would be higher.
    EXPECT_EQ(m_targets.asked(), 5);
    m_clock->advance(DashboardTargetProgressCubit::kRefreshInterval);
    EXPECT_EQ(m_targets.asked(), 6);
    cubit->stopListening();
    m_operations.fire();
    m_clock->advance(DashboardTargetProgressCubit::kRefreshInterval);
    // After stopping, neither the stream nor a whole interval adds a read, and no timer is left on
    // the clock.
    EXPECT_EQ(m_targets.asked(), 6);
    EXPECT_EQ(m_clock->pendingCount(), 0);
}

TEST_F(DashboardTargetProgressTest, BothRepositoriesChangesReload)
{
    auto client = std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s);
    auto targets = std::make_shared<TargetsRepository>(client, [] { return std::optional(u"c1"_s); });
    auto operations = std::make_shared<OperationsRepository>(client);
    DashboardTargetSources sources = DashboardTargetSources::over(targets, operations, nullptr);
    // Only the target read is replaced, so the change streams stay those that over() built from
    // the two repositories. No target is ever answered here, so the progress step is not reached.
    sources.targetForMonth = [this](QDateTime, QString) { return m_targets.next(); };
    DashboardTargetProgressCubit cubit(std::move(sources), m_clock, u"c1"_s, u"me"_s, u"s1"_s);
    cubit.startListening();
    cubit.startListening();
    EXPECT_EQ(m_targets.asked(), 2);
    Q_EMIT operations->onOperationsChanged();
    EXPECT_EQ(m_targets.asked(), 3);
    Q_EMIT targets->onTargetsChanged();
    EXPECT_EQ(m_targets.asked(), 4);
    cubit.close();
    Q_EMIT operations->onOperationsChanged();
    EXPECT_EQ(m_targets.asked(), 4);
}

// The start asks for answer 0 and the event for answer 1. The newer one is answered first and
// completes; the older then arrives late and must neither ask for progress nor replace the target.
TEST_F(DashboardTargetProgressTest, AStaleLoadChangesNothing)
{
    auto cubit = holder();
    cubit->startListening();
    m_targetEvents.fire();
    const TargetModel older = targetWithShares("old", 0, 5);
    const TargetModel newer = targetWithShares("new", 0, 8);
    m_targets.resolve(1, newer);
    // The progress read is asked only after the target has been delivered through the event loop,
    // so it must be waited for before it can be resolved.
    ASSERT_TRUE(testing::settle([&] { return m_progress.asked() == 1; }));
    m_progress.resolve(0, progressOf(newer, 2));
    ASSERT_TRUE(testing::settle([&] { return cubit->state().status == Status::success; }));
    m_targets.resolve(0, older);
    // Nothing is expected to change, so there is no condition to settle on; the late answer only
    // gets its chance to do harm before the checks.
    testing::letAnswersArrive();
    EXPECT_EQ(m_progress.asked(), 1);
    EXPECT_EQ(cubit->state().target->id, std::optional(u"new"_s));
}

TEST_F(DashboardTargetProgressTest, AFailedLoadKeepsTheLastContentAndSaysWhy)
{
    auto cubit = holder();
    cubit->startListening();
    const TargetModel target = targetWithShares("t", 0, 5);
    m_targets.resolve(0, target);
    ASSERT_TRUE(testing::settle([&] { return m_progress.asked() == 1; }));
    m_progress.resolve(0, progressOf(target, 1));
    ASSERT_TRUE(testing::settle([&] { return cubit->state().status == Status::success; }));
    m_operations.fire();
    m_targets.fail(1, std::make_exception_ptr(AppException(u"Errore nel recupero dell'obiettivo del mese: rete"_s)));
    ASSERT_TRUE(testing::settle([&] { return cubit->state().status == Status::failure; }));
    EXPECT_EQ(cubit->state().errorMessage,
              std::optional(u"Exception: Errore nel recupero dell'obiettivo del mese: rete"_s));
    // Both parts of the earlier success survive the failure, so the card can go on showing them
    // beside the message.
    EXPECT_EQ(cubit->state().target, target);
    ASSERT_TRUE(cubit->state().progress.has_value());
    // A read that finds nothing is a month without target.
    m_targetEvents.fire();
    m_targets.resolve(2, std::nullopt);
    ASSERT_TRUE(testing::settle([&] { return cubit->state().status == Status::noTarget; }));
    EXPECT_FALSE(cubit->state().errorMessage.has_value());
}

// With no store the answer is known at once, without a read or a wait. Supplying one later starts
// the load by itself.
TEST_F(DashboardTargetProgressTest, WithoutAStoreThereIsNoTargetAndNoRead)
{
    auto cubit = holder(std::nullopt);
    cubit->startListening();
    EXPECT_EQ(cubit->state().status, Status::noTarget);
    EXPECT_EQ(m_targets.asked(), 0);
    cubit->updateContext(std::nullopt, std::nullopt, u"s2"_s);
    EXPECT_EQ(m_targets.asked(), 1);
    EXPECT_EQ(m_stores.back(), u"s2"_s);
}

// An empty optional means "leave as it is", not "clear", and passing the current values counts as
// no change: neither emits a state or asks for a read. A real change does both, even though this
// holder was never started.
TEST_F(DashboardTargetProgressTest, UpdateContextReloadsOnlyOnAChange)
{
    auto cubit = holder();
    testing::StateRecorder recorder(*cubit);
    cubit->updateContext(std::nullopt, std::nullopt, std::nullopt);
    cubit->updateContext(u"c1"_s, u"me"_s, u"s1"_s);
    EXPECT_TRUE(recorder.states().empty());
    EXPECT_EQ(m_targets.asked(), 0);
    cubit->updateContext(std::nullopt, u"colleague"_s, std::nullopt);
    // Exactly one state comes from the change of colleague, still with the initial status, so this
    // reload does not announce itself as loading.
    ASSERT_EQ(recorder.states().size(), 1u);
    EXPECT_EQ(recorder.states()[0].currentStaffId, std::optional(u"colleague"_s));
    EXPECT_EQ(recorder.states()[0].status, Status::initial);
    EXPECT_EQ(m_targets.asked(), 1);
    // The month is taken afresh at each load.
    m_clock->setNow(QDateTime(QDate(2025, 4, 1), QTime(0, 1)));
    cubit->updateContext(std::nullopt, std::nullopt, u"s3"_s);
    EXPECT_EQ(m_months.back().date(), QDate(2025, 4, 1));
}

TEST_F(DashboardTargetProgressTest, NothingIsEmittedAfterClosing)
{
    auto cubit = holder();
    cubit->startListening();
    // Attached after the start, so that the loading state emitted there is not recorded and an
    // empty list really means silence after closing.
    testing::StateRecorder recorder(*cubit);
    cubit->close();
    // This answers the read that was already under way when the holder closed. It must not lead on
    // to the progress step, and the stream event after it must not ask for another target.
    m_targets.resolve(0, targetWithShares("t", 0, 5));
    m_operations.fire();
    testing::letAnswersArrive();
    EXPECT_TRUE(recorder.states().empty());
    EXPECT_EQ(m_progress.asked(), 0);
    EXPECT_EQ(m_targets.asked(), 1);
}

// A member with an own entry gets it; for one without, the state derives an entry from the team's
// progress and target. No argument means the current staff member, here "own".
TEST(DashboardTargetProgressStateTest, AMemberWithoutOwnEntrySeesAnEqualShare)
{
    const TargetModel target = targetWithShares("t", 2, 5);
    DashboardTargetProgressState state{
        .status = Status::success, .target = target, .progress = progressOf(target, 4), .currentStaffId = u"own"_s};
    EXPECT_EQ(state.getStaffProgress()->staffId, std::optional(u"own"_s));
    EXPECT_FALSE(state.getStaffProgress(u"other"_s).has_value());
    const TargetProgressModel derived = state.getEffectiveStaffProgress(u"other"_s, u"Bruno"_s);
    ASSERT_EQ(derived.categories.size(), 1);
    // The target of 5 divided among 2 shares is 2.5, which comes out as 3. The team's 4 sales are
    // not divided: the derived member starts from 0, while the working days are taken over from
    // the team.
    EXPECT_EQ(derived.categories[0].targetS1, 3);
    EXPECT_EQ(derived.categories[0].actual, 0);
    EXPECT_EQ(derived.staffName, std::optional(u"Bruno"_s));
    EXPECT_EQ(derived.elapsedWorkingDays, 15);

    // With no shares there is nothing to divide by, and the member sees the whole target of 5.
    state.target = targetWithShares("t", 0, 5);
    EXPECT_EQ(state.getEffectiveStaffProgress(u"other"_s, std::nullopt).categories[0].targetS1, 5);
    // Without team progress there is nothing to derive from, and the result is an empty model in
    // which even the given name is not filled in.
    EXPECT_EQ(DashboardTargetProgressState{}.getEffectiveStaffProgress(u"other"_s, u"Bruno"_s), TargetProgressModel{});
}

} // namespace
} // namespace korvan

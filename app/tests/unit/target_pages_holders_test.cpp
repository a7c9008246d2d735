/*
 * Checks the holders behind the target list and the target detail, with sources answered by hand,
 * a clock moved by hand and change streams fired by hand. A load reads targets first and then asks
 * for their progress, so most tests answer two requests in that order, by number from zero. The
 * list gathers change events until a delay on the clock has passed, while the detail reacts at
 * once. Both are tested for answers that arrive late, out of turn or after closing.
 */
#include "core/data/app_exception.h"
#include "core/time/manual_clock.h"
#include "features/targets/blocs/target_detail_cubit.h"
#include "features/targets/blocs/target_list_cubit.h"
#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"

#include <QObject>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A change stream the test fires by hand; a renaming is its event.
class FakeStream final : public QObject
{
public:
    // Qt emits objectNameChanged only when the name really changes, so the counter gives a new
    // name for each event. Borrowing this signal also spares the class a signal of its own.
    void fire() { setObjectName(QString::number(++m_events)); }
    [[nodiscard]] ChangeStream stream()
    {
        // The receiver is the context of the connection, so Qt drops it when the receiver is
        // destroyed. The inner lambda discards the name that the signal carries.
        return [this](QObject *receiver, std::function<void()> onChange) {
            return QObject::connect(this, &QObject::objectNameChanged, receiver, [onChange] { onChange(); });
        };
    }

private:
    int m_events = 0;
};

TargetModel target(const char *id, qint64 mnp1 = 0)
{
    TargetModel made = TargetModel::empty(QDateTime(QDate(2025, 3, 18), QTime(9, 0)));
    made.id = QString::fromLatin1(id);
    made.storeId = u"s1"_s;
    // The quota is what tells two versions of the same target apart, as with 5 and 9 in the detail
    // tests.
    made.metrics.mnp1 = mnp1;
    return made;
}

// The elapsed days serve as a mark by which a test recognises which answer reached the state; the
// remaining days are simply the rest of 26, so 10 elapsed gives 16.
TargetProgressModel progressFor(const TargetModel &of, int elapsed)
{
    return TargetProgressModel{.targetId = of.id.value_or(QString()),
                               .storeId = of.storeId,
                               .totalWorkingDays = 26,
                               .elapsedWorkingDays = elapsed,
                               .remainingWorkingDays = 26 - elapsed};
}

class TargetListCubitTest : public ::testing::Test
{
protected:
    TargetListCubitTest()
    {
        TargetListSources sources{
            .companyId = [this] { return m_company; },
            .targetsOf =
                [this](std::optional<QString> storeId) {
                    // The optional is recorded as received, so a request for all stores can be
                    // told from one for a named store.
                    m_storesAsked.push_back(storeId);
                    return m_lists.next();
                },
            .progressOfEach =
                [this](std::vector<TargetModel> of, QDateTime) {
                    // One request covers the whole list; the ids are written down one by one to
                    // show which targets it was for.
                    for (const TargetModel &target : of)
                        m_progressAsked.push_back(target.id.value_or(QString()));
                    return m_progress.next();
                },
            .deleteTarget =
                [this](QString id) {
                    m_deleted.push_back(std::move(id));
                    return testing::afterTurn(m_deletions.next(), [] {});
                },
            .changeStreams = {m_operations.stream(), m_targetEvents.stream()},
        };
        m_cubit = std::make_unique<TargetListCubit>(std::move(sources), m_clock);
    }

    // Answers the latest list read with the targets and then their progress.
    void answerLoad(std::vector<TargetModel> targets)
    {
        // Taken before the list is answered, because that answer is what triggers the progress
        // read with this number. Call the helper with at least one target: an empty list asks for
        // no progress, and the wait below would fail.
        const int progressRead = m_progress.asked();
        m_lists.resolve(m_lists.asked() - 1, targets);
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_TRUE(testing::settle([&] { return m_progress.asked() == progressRead + 1; }));
        QHash<QString, TargetProgressModel> progress;
        for (const TargetModel &listed : targets)
            progress.insert(*listed.id, progressFor(listed, 10));
        m_progress.resolve(progressRead, progress);
        ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status != ListStatus::loading; }));
    }

    // Read through a lambda at call time, so a test can end the company's session later by
    // resetting it.
    std::optional<QString> m_company = u"c1"_s;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 18), QTime(9, 0)));
    testing::PendingAnswers<std::vector<TargetModel>> m_lists;
    testing::PendingAnswers<QHash<QString, TargetProgressModel>> m_progress;
    testing::PendingAnswers<bool> m_deletions;
    FakeStream m_operations;
    FakeStream m_targetEvents;
    std::vector<std::optional<QString>> m_storesAsked;
    QStringList m_progressAsked;
    QStringList m_deleted;
    // Last in the fixture, so that it is destroyed before the streams it is connected to and the
    // fakes it calls.
    std::unique_ptr<TargetListCubit> m_cubit;
};

TEST_F(TargetListCubitTest, TheStoreChoiceSurvivesChangeEvents)
{
    (void)m_cubit->loadTargets(u"s1"_s);
    answerLoad({target("a", 5), target("b")});
    EXPECT_EQ(m_cubit->state().status, ListStatus::ready);
    EXPECT_EQ(m_cubit->state().selectedStoreId, std::optional(u"s1"_s));
    EXPECT_EQ(m_cubit->state().progressMap.size(), 2);
    EXPECT_EQ(m_progressAsked, (QStringList{u"a"_s, u"b"_s}));

    // A burst of events makes one reload of the same store.
    m_operations.fire();
    m_targetEvents.fire();
    m_operations.fire();
    // Three events have fired and nothing has been read yet; the reload waits for the clock.
    EXPECT_EQ(m_lists.asked(), 1);
    m_clock->advance(TargetListCubit::kCoalesceDelay);
    ASSERT_EQ(m_lists.asked(), 2);
    EXPECT_EQ(m_storesAsked.back(), std::optional(u"s1"_s));
    EXPECT_EQ(m_cubit->state().status, ListStatus::loading);
    // The two old rows stay visible while the reload runs, so a change event does not blank the
    // page.
    EXPECT_EQ(m_cubit->state().rows.size(), 2u);
    answerLoad({target("a", 5)});

    // Every store chosen, and kept after the next event.
    (void)m_cubit->loadTargets(QString());
    EXPECT_EQ(m_storesAsked.back(), std::nullopt);
    answerLoad({target("a", 5), target("z")});
    EXPECT_EQ(m_cubit->state().selectedStoreId, std::nullopt);
    m_targetEvents.fire();
    m_clock->advance(TargetListCubit::kCoalesceDelay);
    EXPECT_EQ(m_storesAsked.back(), std::nullopt);
}

TEST_F(TargetListCubitTest, AnOlderLoadEndingLastChangesNothing)
{
    (void)m_cubit->loadTargets(u"s1"_s);
    (void)m_cubit->loadTargets(u"s2"_s);
    // The later request is answered first and its empty list is shown. The answer for s1 then
    // comes too late, and its row must not replace what the user chose last.
    m_lists.resolve(1, {});
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == ListStatus::ready; }));
    m_lists.resolve(0, {target("old")});
    testing::letAnswersArrive();
    EXPECT_TRUE(m_cubit->state().rows.empty());
    EXPECT_EQ(m_cubit->state().selectedStoreId, std::optional(u"s2"_s));
    // The empty list needs no progress, and the outdated one is dropped before its progress would
    // be read.
    EXPECT_EQ(m_progress.asked(), 0);
}

TEST_F(TargetListCubitTest, FailuresKeepTheListAndSayWhy)
{
    (void)m_cubit->loadTargets(u"s1"_s);
    answerLoad({target("a")});
    (void)m_cubit->loadTargets();
    // The call without an argument keeps the store chosen before, which the check for s1 further
    // down confirms.
    m_lists.fail(1, std::make_exception_ptr(AppException(u"Errore nel recupero degli obiettivi di negozio: rete"_s)));
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == ListStatus::error; }));
    EXPECT_EQ(m_cubit->state().error, u"Exception: Errore nel recupero degli obiettivi di negozio: rete"_s);
    EXPECT_EQ(m_cubit->state().rows.size(), 1u);

    std::optional<bool> deleted;
    // The lambda captures nothing and takes pointers as parameters, because parameters are copied
    // into the coroutine's frame. Captures would live in the lambda object, which is gone at the
    // end of this statement while the coroutine is still waiting.
    [](TargetListCubit *cubit, std::optional<bool> *answer) -> QCoro::Task<> {
        *answer = co_await cubit->deleteTarget(u"a"_s);
    }(m_cubit.get(), &deleted);
    m_deletions.fail(
        0, std::make_exception_ptr(AppException(u"Errore nell'eliminazione dell'obiettivo di negozio: no"_s)));
    ASSERT_TRUE(testing::settle([&] { return deleted.has_value(); }));
    EXPECT_FALSE(*deleted);
    // A failed deletion puts its own prefix before the exception's text, whereas the failed load
    // above shows that text as it is.
    EXPECT_EQ(
        m_cubit->state().error,
        u"Errore durante l'eliminazione del target: Exception: Errore nell'eliminazione dell'obiettivo di negozio: no"_s);
    EXPECT_EQ(m_cubit->state().rows.size(), 1u);
    EXPECT_EQ(m_cubit->state().selectedStoreId, std::optional(u"s1"_s));

    // The company is looked up again on each load, so removing it now affects the next one, and
    // the message is there without waiting for a source.
    m_company.reset();
    (void)m_cubit->loadTargets();
    EXPECT_EQ(m_cubit->state().error, u"Nessuna azienda associata alla sessione"_s);
}

TEST_F(TargetListCubitTest, AClosedListListensToNothing)
{
    (void)m_cubit->loadTargets(u"s1"_s);
    testing::StateRecorder recorder(*m_cubit);
    m_cubit->close();
    // The list read was under way when the cubit closed. Its answer must not lead on to a progress
    // read.
    m_lists.resolve(0, {target("a")});
    testing::letAnswersArrive();
    EXPECT_EQ(m_progress.asked(), 0);
    // The delay is run through as well, so that a reload merely postponed by the event would show
    // up in the count.
    m_operations.fire();
    m_clock->advance(TargetListCubit::kCoalesceDelay);
    EXPECT_TRUE(recorder.states().empty());
    EXPECT_EQ(m_lists.asked(), 1);
}

class TargetDetailCubitTest : public ::testing::Test
{
protected:
    // The caller owns the cubit as a local, so it is gone before the fixture's streams and fakes
    // are destroyed.
    std::unique_ptr<TargetDetailCubit> holder(TargetModel shown)
    {
        TargetDetailSources sources{
            .targetById = [this](QString) { return m_reads.next(); },
            .progressOf =
                [this](TargetModel of, QDateTime) {
                    // The whole target is recorded, so a test can check which quotas a computation
                    // was made with.
                    m_computedFor.push_back(of);
                    return m_progress.next();
                },
            .changeStreams = {m_operations.stream(), m_targetEvents.stream()},
        };
        return std::make_unique<TargetDetailCubit>(std::move(sources), m_clock, std::move(shown));
    }

    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 18), QTime(9, 0)));
    testing::PendingAnswers<std::optional<TargetModel>> m_reads;
    testing::PendingAnswers<TargetProgressModel> m_progress;
    std::vector<TargetModel> m_computedFor;
    FakeStream m_operations;
    FakeStream m_targetEvents;
};

TEST_F(TargetDetailCubitTest, ATargetsChangeShowsTheSavedQuotas)
{
    auto cubit = holder(target("t", 5));
    (void)cubit->init();
    EXPECT_EQ(cubit->state().status, TargetDetailStatus::loading);
    // The target was handed to the holder, so init reads no target and goes straight to progress
    // request 0.
    m_progress.resolve(0, progressFor(target("t", 5), 10));
    ASSERT_TRUE(testing::settle([&] { return cubit->state().status == TargetDetailStatus::ready; }));

    m_targetEvents.fire();
    m_reads.resolve(0, target("t", 9));
    // The new target must arrive before its progress can be asked for. Request 1 is left
    // unanswered, which shows below that the saved quota 9 appears without waiting for the
    // figures.
    ASSERT_TRUE(testing::settle([&] { return m_progress.asked() == 2; }));
    EXPECT_EQ(cubit->state().target.metrics.mnp1, 9);
    EXPECT_EQ(m_computedFor.back().metrics.mnp1, 9);

    // An operations change recomputes the target as held, without reading it again.
    m_operations.fire();
    EXPECT_EQ(m_reads.asked(), 1);
    EXPECT_EQ(m_progress.asked(), 3);
}

TEST_F(TargetDetailCubitTest, AFailedRefreshKeepsTheLastProgress)
{
    auto cubit = holder(target("t", 5));
    (void)cubit->init();
    m_progress.resolve(0, progressFor(target("t", 5), 10));
    ASSERT_TRUE(testing::settle([&] { return cubit->state().status == TargetDetailStatus::ready; }));
    (void)cubit->refresh();
    m_progress.fail(
        1, std::make_exception_ptr(AppException(u"Errore nel caricamento delle operazioni per il target: rete"_s)));
    ASSERT_TRUE(testing::settle([&] { return cubit->state().status == TargetDetailStatus::failure; }));
    EXPECT_EQ(
        cubit->state().errorMessage,
        std::optional(
            u"Errore durante il calcolo dell'avanzamento: Exception: Errore nel caricamento delle operazioni per il target: rete"_s));
    // The failure sets status and message but leaves the figures of request 0 in place, so the
    // page still has 10 elapsed days to show.
    ASSERT_TRUE(cubit->state().progress.has_value());
    EXPECT_EQ(cubit->state().progress->elapsedWorkingDays, 10);

    // Two computations ending out of turn: the later one's figures stay.
    (void)cubit->refresh();
    (void)cubit->refresh();
    // The two refreshes are requests 2 and 3. Request 3 answers first with 12; when request 2
    // follows with 11, it is outdated and ignored.
    m_progress.resolve(3, progressFor(target("t", 5), 12));
    ASSERT_TRUE(testing::settle([&] { return cubit->state().status == TargetDetailStatus::ready; }));
    m_progress.resolve(2, progressFor(target("t", 5), 11));
    testing::letAnswersArrive();
    EXPECT_EQ(cubit->state().progress->elapsedWorkingDays, 12);

    cubit->close();
    m_operations.fire();
    // Requests 0 to 3 were made before closing, so a count of four means the event started no
    // other.
    EXPECT_EQ(m_progress.asked(), 4);
}

} // namespace
} // namespace korvan

/*
 * Drives the target editor's holder through loading, editing, splitting quotas and saving, over
 * sources that the test answers by hand. A call on the cubit reaches a source lambda, which
 * records its argument and hands back a pending answer; the test then resolves or fails that
 * request by its number, counted from zero, and waits until the state shows the result. A request
 * must have been made before it can be answered. Assertions read both the emitted states and the
 * recorded arguments, so they cover what the user sees and what would have been stored.
 */
#include "core/data/app_exception.h"
#include "core/time/manual_clock.h"
#include "features/targets/blocs/target_form_cubit.h"
#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <array>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using Status = TargetFormStatus;

// A null id leaves the id as the model constructs it, which gives the tests a member without an
// identity; the name then reads "Addetto senza id".
StaffMemberModel member(const char *id, bool active = true)
{
    StaffMemberModel staff;
    if (id)
        staff.id = QString::fromLatin1(id);
    staff.name = u"Addetto %1"_s.arg(QString::fromLatin1(id ? id : "senza id"));
    staff.isActive = active;
    return staff;
}

// Keeps save's answer where the test reads it once the fakes have answered.
QCoro::Task<> saveInto(TargetFormCubit *cubit, std::optional<bool> *answer)
{
    *answer = co_await cubit->save();
}

// The editor over fakes whose answers the test gives by hand, in any order.
struct Editor
{
    // The lambdas capture this, so an editor has to stay at one address for as long as its cubit
    // may call them.
    Editor()
    {
        TargetFormSources sources{
            .loadStoreStaff =
                [this](QString, QString storeId) {
                    // The store is recorded at the moment of the request, so a test can check
                    // which store was asked for before any answer exists.
                    m_staffStores.push_back(storeId);
                    return m_staff.next();
                },
            .saveStoreTarget =
                [this](TargetModel target) {
                    m_savedTargets.push_back(target);
                    return m_storedTargets.next();
                },
            .saveIndividualTargets =
                [this](std::vector<IndividualTargetModel> shares) {
                    m_savedShares.push_back(shares);
                    return m_storedShares.next();
                },
            .removeIndividualTargets =
                [this](QString targetId) { return testing::atOnce([&] { m_cleared.push_back(targetId); }); },
        };
        m_cubit = std::make_unique<TargetFormCubit>(std::move(sources), m_clock);
    }

    // An editor on a new target of store s1 with the given members, ready.
    void openNew(std::vector<StaffMemberModel> staff)
    {
        (void)m_cubit->init(u"c1"_s, u"s1"_s, std::nullopt);
        // The index comes from asked() right after init returns, so this relies on init reaching
        // the loader before it first suspends. Taking the latest request also keeps the helper
        // independent of how many came before.
        m_staff.resolve(m_staff.asked() - 1, std::move(staff));
        EXPECT_TRUE(testing::settle([&] { return m_cubit->state().status == Status::ready; }));
    }

    // Fixed at 18 March 2025, which makes the default period of a new target predictable: 1 March
    // 00:00:00 to 31 March 23:59:59.
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 18), QTime(10, 0)));
    testing::PendingAnswers<std::vector<StaffMemberModel>> m_staff;
    testing::PendingAnswers<TargetModel> m_storedTargets;
    testing::PendingAnswers<std::vector<IndividualTargetModel>> m_storedShares;
    // The recording lists grow together with the requests of their source, so entry i of
    // m_savedTargets belongs to request i of m_storedTargets, and likewise for the staff and the
    // shares.
    QStringList m_staffStores;
    std::vector<TargetModel> m_savedTargets;
    std::vector<std::vector<IndividualTargetModel>> m_savedShares;
    QStringList m_cleared;
    // Declared last and therefore destroyed first, while the fakes and lists that its sources
    // point to still exist.
    std::unique_ptr<TargetFormCubit> m_cubit;
};

// Inheriting the editor lets the test bodies use its members directly; a test that needs a second
// independent run makes a local Editor beside it.
class TargetFormCubitTest : public ::testing::Test, protected Editor
{};

TEST_F(TargetFormCubitTest, ANewTargetIsTheCurrentMonthWithABlankSharePerActiveMember)
{
    // Of the four members, b is inactive and the third has no id, so shares are made for a and c
    // alone. The staff list in the state still holds all four.
    openNew({member("a"), member("b", false), member(nullptr), member("c")});
    const TargetFormState &state = m_cubit->state();
    EXPECT_EQ(m_staffStores, QStringList{u"s1"_s});
    EXPECT_FALSE(state.isEditing);
    EXPECT_EQ(state.target.startDay, QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    EXPECT_EQ(state.target.endDay, QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59)));
    EXPECT_EQ(state.target.storeId, std::optional(u"s1"_s));
    EXPECT_EQ(state.target.companyId, u"c1"_s);
    ASSERT_EQ(state.individualTargets.size(), 2u);
    EXPECT_EQ(state.individualTargets[0].staffId, u"a"_s);
    EXPECT_EQ(state.individualTargets[1].staffId, u"c"_s);
    EXPECT_EQ(state.individualTargets[1].companyId, u"c1"_s);
    EXPECT_EQ(state.individualTargets[1].metrics, TargetMetrics{});
    EXPECT_EQ(state.storeStaff.size(), 4u);
}

TEST_F(TargetFormCubitTest, AStoredTargetKeepsTheSharesOfListedMembersOnly)
{
    TargetModel stored = TargetModel::empty(m_clock->now());
    stored.id = u"t1"_s;
    // The stored target names s2 while init is given s1: the target's own store wins, and the
    // staff is requested for s2.
    stored.storeId = u"s2"_s;
    stored.individualTargets = {{.id = u"i1"_s, .targetId = u"t1"_s, .staffId = u"a"_s, .metrics = {.mnp1 = 4}},
                                {.id = u"i2"_s, .targetId = u"t1"_s, .staffId = u"gone"_s, .metrics = {.mnp1 = 9}}};
    (void)m_cubit->init(u"c1"_s, u"s1"_s, stored);
    EXPECT_EQ(m_cubit->state().status, Status::loading);
    // Member a keeps share i1 with its 4 pieces, b gets a blank share without an id but already
    // tied to t1, and the inactive member loses i2. The two remaining shares follow the order of
    // the staff list.
    m_staff.resolve(0, {member("a"), member("b"), member("gone", false)});
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == Status::ready; }));
    const TargetFormState &state = m_cubit->state();
    EXPECT_EQ(m_staffStores, QStringList{u"s2"_s});
    EXPECT_TRUE(state.isEditing);
    ASSERT_EQ(state.individualTargets.size(), 2u);
    EXPECT_EQ(state.individualTargets[0].id, std::optional(u"i1"_s));
    EXPECT_EQ(state.individualTargets[0].metrics.mnp1, 4);
    // The stored share was built without a company, so this value has been filled in from the id
    // given to init.
    EXPECT_EQ(state.individualTargets[0].companyId, u"c1"_s);
    EXPECT_FALSE(state.individualTargets[1].id.has_value());
    EXPECT_EQ(state.individualTargets[1].targetId, u"t1"_s);
}

TEST_F(TargetFormCubitTest, AFailedLoadSaysWhy)
{
    (void)m_cubit->init(u"c1"_s, u"s1"_s, std::nullopt);
    m_staff.fail(0, std::make_exception_ptr(AppException(u"rete"_s)));
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == Status::failure; }));
    // The message is a fixed prefix followed by the exception's own text, which puts "Exception: "
    // before "rete".
    EXPECT_EQ(m_cubit->state().errorMessage, std::optional(u"Errore nel caricamento della form: Exception: rete"_s));
}

TEST_F(TargetFormCubitTest, AnotherStoreStartsEveryMemberBlank)
{
    openNew({member("a")});
    m_cubit->updateIndividualMetrics(u"a"_s, {.al1 = 5});
    // Attached after the edit, so that the recorder sees nothing but what the store choice emits.
    testing::StateRecorder recorder(*m_cubit);
    (void)m_cubit->setStore(u"s1"_s);
    // Choosing the store already held emits no state and requests no staff. That is why the load
    // for s2 below is request 1: request 0 was made by openNew.
    EXPECT_TRUE(recorder.states().empty());

    (void)m_cubit->setStore(u"s2"_s);
    EXPECT_EQ(m_cubit->state().status, Status::loading);
    m_staff.resolve(1, {member("x"), member("y")});
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == Status::ready; }));
    EXPECT_EQ(m_cubit->state().target.storeId, std::optional(u"s2"_s));
    ASSERT_EQ(m_cubit->state().individualTargets.size(), 2u);
    EXPECT_EQ(m_cubit->state().individualTargets[0].staffId, u"x"_s);
    EXPECT_EQ(m_cubit->state().individualTargets[0].metrics, TargetMetrics{});

    (void)m_cubit->setStore(u"s3"_s);
    // A failed change of store returns to ready, not to failure, so the form stays usable. The
    // message tells the user, and the target keeps s2, the last store whose staff arrived.
    m_staff.fail(2, std::make_exception_ptr(AppException(u"rete"_s)));
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == Status::ready; }));
    EXPECT_EQ(m_cubit->state().errorMessage, std::optional(u"Errore nel caricamento dello staff del negozio"_s));
    EXPECT_EQ(m_cubit->state().target.storeId, std::optional(u"s2"_s));
}

TEST_F(TargetFormCubitTest, DistributionSplitsByWeightRoundingDown)
{
    struct Case
    {
        const char *name;
        QHash<QString, double> weights;
        std::array<qint64, 3> mnp1;
    };
    // A member gets the store quota times its weight over the sum of the weights, rounded down.
    // Equal weights give 10 / 3, so 3 each with one piece left unassigned; weights 1.0 and 0.5
    // give 6.67 and 3.33, so 6 and 3. A lone 0.25 is the whole sum and takes all 10.
    const std::vector<Case> cases{
        {"equal weights", {{u"a"_s, 1.0}, {u"b"_s, 1.0}, {u"c"_s, 1.0}}, {3, 3, 3}},
        {"a full and a half load", {{u"a"_s, 1.0}, {u"b"_s, 0.5}}, {6, 3, 0}},
        {"one member alone", {{u"b"_s, 0.25}, {u"c"_s, 0.0}}, {0, 10, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case, so that shares written by one distribution can't show up in
        // the next.
        Editor fresh;
        fresh.openNew({member("a"), member("b"), member("c")});
        fresh.m_cubit->updateStoreMetrics({.mnp1 = 10, .calcio2 = 7});
        // Member c starts at 99 so that the expected 0 means something: a member missing from the
        // weights, or weighted 0.0, is overwritten and does not keep its old quota.
        fresh.m_cubit->updateIndividualMetrics(u"c"_s, {.mnp1 = 99});
        fresh.m_cubit->distributeMetrics(c.weights);
        const auto &shares = fresh.m_cubit->state().individualTargets;
        // The shares stand in staff order, so the expected values are those of a, b and c by
        // position.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(shares[i].metrics.mnp1, c.mnp1[i]) << i;
        EXPECT_EQ(shares[0].metrics.mnp2, 0);
    }
}

TEST_F(TargetFormCubitTest, DistributionWithoutAPositiveWeightChangesNothing)
{
    openNew({member("a")});
    m_cubit->updateIndividualMetrics(u"a"_s, {.mnp1 = 4});
    testing::StateRecorder recorder(*m_cubit);
    // Weights that sum to zero, like no weights at all, leave nothing to divide by. The call then
    // emits no state, so the 4 entered by hand stays.
    m_cubit->distributeMetrics({{u"a"_s, 0.0}});
    m_cubit->distributeMetrics({});
    EXPECT_TRUE(recorder.states().empty());
}

TEST_F(TargetFormCubitTest, SavingWithoutAStoreSendsNothing)
{
    (void)m_cubit->init(u"c1"_s, QString(), std::nullopt);
    // The loader is asked even when no store was given, so request 0 exists and has to be answered
    // before the form becomes ready.
    m_staff.resolve(0, {});
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == Status::ready; }));
    testing::StateRecorder recorder(*m_cubit);
    std::optional<bool> answered;
    (void)saveInto(m_cubit.get(), &answered);
    // Read without waiting: the missing store is found before any source is asked, so save has
    // already finished with false.
    EXPECT_EQ(answered, std::optional(false));
    ASSERT_EQ(recorder.states().size(), 1u);
    EXPECT_EQ(recorder.states()[0].errorMessage, std::optional(u"Seleziona un negozio per questo target"_s));
    // The status stays ready, so the user can pick a store and press save again.
    EXPECT_EQ(recorder.states()[0].status, Status::ready);
    (void)m_cubit->save();
    // The same message is already showing, so a second press adds no further state.
    EXPECT_EQ(recorder.states().size(), 1u);
    EXPECT_TRUE(m_savedTargets.empty());
}

TEST_F(TargetFormCubitTest, SavingStoresTheTargetThenItsSharesUnderItsId)
{
    openNew({member("a"), member("b")});
    std::optional<bool> answered;
    (void)saveInto(m_cubit.get(), &answered);
    // The saving status is set before save first suspends; it is visible here although nothing has
    // been answered.
    EXPECT_EQ(m_cubit->state().status, Status::saving);
    // A second press while the first runs stores nothing more.
    std::optional<bool> second;
    (void)saveInto(m_cubit.get(), &second);
    EXPECT_EQ(second, std::optional(false));
    ASSERT_EQ(m_savedTargets.size(), 1u);
    EXPECT_FALSE(m_savedTargets[0].id.has_value());
    // Plays the part of the storage, which answers with the same target plus the id it assigned.
    TargetModel stored = m_savedTargets[0];
    stored.id = u"t9"_s;
    m_storedTargets.resolve(0, stored);
    // The shares are sent only after the target's answer has arrived, because they must carry its
    // id. Here t9 did not exist until the previous step.
    ASSERT_TRUE(testing::settle([&] { return m_savedShares.size() == 1; }));
    ASSERT_EQ(m_savedShares[0].size(), 2u);
    for (const IndividualTargetModel &share : m_savedShares[0]) {
        EXPECT_EQ(share.targetId, u"t9"_s);
        EXPECT_EQ(share.companyId, u"c1"_s);
    }
    m_storedShares.resolve(0, m_savedShares[0]);
    // The answer of save stays empty until the shares are stored as well, so true means that both
    // steps went through.
    ASSERT_TRUE(testing::settle([&] { return answered.has_value(); }));
    EXPECT_TRUE(*answered);
    EXPECT_EQ(m_cubit->state().status, Status::success);
    EXPECT_EQ(m_cubit->state().target.id, std::optional(u"t9"_s));
}

TEST_F(TargetFormCubitTest, ARetryAfterAFailedShareSaveUpdatesTheStoredTarget)
{
    openNew({member("a")});
    (void)m_cubit->save();
    TargetModel stored = m_savedTargets[0];
    stored.id = u"t9"_s;
    m_storedTargets.resolve(0, stored);
    ASSERT_TRUE(testing::settle([&] { return m_savedShares.size() == 1; }));
    // The target is stored by now and only its shares fail, which leaves the save half done. The
    // editor has to remember t9 from the first step.
    m_storedShares.fail(0, std::make_exception_ptr(AppException(u"Errore nel salvataggio delle quote: rete"_s)));
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == Status::failure; }));
    EXPECT_EQ(m_cubit->state().errorMessage,
              std::optional(u"Errore durante il salvataggio: Exception: Errore nel salvataggio delle quote: rete"_s));
    // An edit after the failure carries no message, and the form keeps it.
    m_cubit->setDescription(u"Focus fibra"_s);
    EXPECT_FALSE(m_cubit->state().errorMessage.has_value());
    EXPECT_EQ(m_cubit->state().status, Status::failure);

    (void)m_cubit->save();
    ASSERT_EQ(m_savedTargets.size(), 2u);
    // The retry sends the id gained by the first attempt. Without it the storage would see a
    // target with no id again, as on the first save.
    EXPECT_EQ(m_savedTargets[1].id, std::optional(u"t9"_s));
    EXPECT_EQ(m_savedTargets[1].description, std::optional(u"Focus fibra"_s));
}

TEST_F(TargetFormCubitTest, AStoredTargetMovedToAStoreWithoutStaffKeepsNoOldShare)
{
    TargetModel stored = TargetModel::empty(m_clock->now());
    stored.id = u"t1"_s;
    stored.storeId = u"s1"_s;
    stored.individualTargets = {{.id = u"i1"_s, .targetId = u"t1"_s, .staffId = u"a"_s, .metrics = {.mnp1 = 4}}};
    (void)m_cubit->init(u"c1"_s, u"s1"_s, stored);
    m_staff.resolve(0, {member("a")});
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == Status::ready; }));
    (void)m_cubit->setStore(u"empty"_s);
    // The new store answers with no staff, so the editor is left with no share while i1 still
    // exists in the storage.
    m_staff.resolve(1, {});
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == Status::ready; }));
    std::optional<bool> answered;
    (void)saveInto(m_cubit.get(), &answered);
    m_storedTargets.resolve(0, m_savedTargets[0]);
    ASSERT_TRUE(testing::settle([&] { return answered.has_value(); }));
    EXPECT_TRUE(*answered);
    // With no share to send, the share save is skipped and the old ones are removed by the
    // target's id instead.
    EXPECT_TRUE(m_savedShares.empty());
    EXPECT_EQ(m_cleared, QStringList{u"t1"_s});

    // A new target of a store without staff has nothing to clear.
    Editor fresh;
    fresh.openNew({});
    (void)fresh.m_cubit->save();
    TargetModel made = fresh.m_savedTargets[0];
    // The answer carries an id, yet nothing is cleared: what counts is that the target had no id
    // before this save.
    made.id = u"t2"_s;
    fresh.m_storedTargets.resolve(0, made);
    ASSERT_TRUE(testing::settle([&] { return fresh.m_cubit->state().status == Status::success; }));
    EXPECT_TRUE(fresh.m_cleared.isEmpty());
}

TEST_F(TargetFormCubitTest, NoContinuationTouchesAClosedHolder)
{
    // init, setStore and save each closed while their request runs: the save's unit still ends whole.
    (void)m_cubit->init(u"c1"_s, u"s1"_s, std::nullopt);
    {
        testing::StateRecorder recorder(*m_cubit);
        m_cubit->close();
        // The staff arrives after closing. There is no state to wait for, so the test lets pending
        // answers run and then checks that nothing was emitted.
        m_staff.resolve(0, {member("a")});
        testing::letAnswersArrive();
        EXPECT_TRUE(recorder.states().empty());
    }

    Editor storeChange;
    storeChange.openNew({member("a")});
    (void)storeChange.m_cubit->setStore(u"s2"_s);
    storeChange.m_cubit->close();
    // A copy taken after closing, with the status already at loading; comparing whole states later
    // shows that the late staff changed no field.
    const TargetFormState before = storeChange.m_cubit->state();
    storeChange.m_staff.resolve(1, {member("b")});
    testing::letAnswersArrive();
    EXPECT_EQ(storeChange.m_cubit->state(), before);

    Editor saving;
    saving.openNew({member("a")});
    // The task is kept, not discarded as elsewhere, because its outcome is checked at the end.
    QCoro::Task<bool> pending = saving.m_cubit->save();
    saving.m_cubit->close();
    TargetModel stored = saving.m_savedTargets[0];
    stored.id = u"t1"_s;
    saving.m_storedTargets.resolve(0, stored);
    // The editor was left, not the save: the shares still go, under the stored target's id.
    ASSERT_TRUE(testing::settle([&] { return saving.m_savedShares.size() == 1; }));
    ASSERT_EQ(saving.m_savedShares[0].size(), 1u);
    EXPECT_EQ(saving.m_savedShares[0][0].targetId, u"t1"_s);
    EXPECT_EQ(saving.m_savedShares[0][0].staffId, u"a"_s);
    saving.m_storedShares.resolve(0, saving.m_savedShares[0]);
    // Once the shares are stored the coroutine ends by throwing HolderGone instead of emitting
    // success, so the closed cubit keeps the last status it had, saving.
    EXPECT_THROW(testing::runTask(std::move(pending)), HolderGone);
    EXPECT_EQ(saving.m_cubit->state().status, Status::saving);
}

} // namespace
} // namespace korvan

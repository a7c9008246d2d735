/*
 * Checks how store targets and the members' shares of them are saved, read, replaced and deleted
 * through repositories signed in for two companies. A test writes through m_repository and then
 * looks at up to three things: the model handed back, the rows as the database session sees them,
 * and the change events counted by a spy. The second company's repository shows what stays out of
 * reach. The spy keeps counting for the whole test, so a test that checks one step takes the count
 * before it and compares afterwards, going through changesSoFar() because events arrive later than
 * the answer.
 */
#include "targets_on_stack.h"

#include "features/targets/data/targets_repository.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Builds a QDateTime without a zone, which Qt reads as local time, so the same numbers mean
// another instant if the process runs in another zone. Left-out time parts give midnight: at(2025,
// 3, 1) is 1 March 00:00:00, while the last day of a period needs its 23, 59, 59 spelled out.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// The targets repository of two shops, in Italian local time, with its change events counted.
class TargetsRepositoryOnStack : public testing::TargetsOnStack
{
protected:
    void SetUp() override
    {
        TargetsOnStack::SetUp();
        // A return inside the base SetUp ends only that function, so the condition is asked again
        // here; without it the lines below would build repositories on clients that were not set
        // up.
        if (noStack())
            return;
        m_repository = repositoryOf(m_client, m_mine.companyId);
        m_theirRepository = repositoryOf(m_theirClient, m_theirs.companyId);
        // The spy listens to m_repository alone. What m_theirRepository announces is never
        // counted, and events from before this line are not either.
        m_changes = std::make_unique<QSignalSpy>(m_repository.get(), &TargetsRepository::onTargetsChanged);
    }

    // The repository asks for its company through a callback, not a fixed value. The lambda keeps
    // its own copy of companyId, because the parameter is gone once this function returns while
    // the callback lives as long as the repository.
    static std::unique_ptr<TargetsRepository> repositoryOf(std::shared_ptr<supabase::Client> client, QString companyId)
    {
        return std::make_unique<TargetsRepository>(std::move(client), [companyId] { return std::optional(companyId); });
    }

    // Makes an unsaved target of the first shop's own store for the given period. Both ends belong
    // to the caller, so a test can also build a period that runs backwards.
    TargetModel month(QDateTime start, QDateTime end, qint64 mnp1 = 0) const
    {
        // No id is given, which makes a later save create a row. A model that came back from a
        // save carries its id, and saving that one changes the existing row.
        TargetModel target{.startDay = std::move(start),
                           .endDay = std::move(end),
                           .companyId = m_mine.companyId,
                           .storeId = m_mine.storeId};
        target.metrics.mnp1 = mnp1;
        return target;
    }

    // Saves and waits for the answer. The returned model, not the argument, has the id that
    // shares, rereads and deletes need.
    TargetModel saved(TargetModel target) { return testing::runTask(m_repository->saveStoreTarget(std::move(target))); }

    // Adds a staff member straight into the table, past the program, and returns the new id. With
    // value(0) an empty result would give an empty string instead of stopping the test here.
    QString colleague(const QString &name, const QString &companyId)
    {
        return m_db
            ->query("insert into public.staff_members (company_id, name) values ($1, $2) returning id",
                    {companyId, name})
            .value(0)
            .value(0);
    }

    // The share belongs to the first shop's company whatever staffId is passed, so naming the
    // other shop's staff member gives the mismatched row the refusal tests need. An unsaved target
    // would leave targetId empty, so save the target first.
    IndividualTargetModel share(const TargetModel &target, const QString &staffId, qint64 mnp1) const
    {
        IndividualTargetModel share{
            .targetId = target.id.value_or(QString()), .companyId = m_mine.companyId, .staffId = staffId};
        share.metrics.mnp1 = mnp1;
        return share;
    }

    // One call carries the whole list for a target: members stored earlier and missing from it
    // lose their share.
    std::vector<IndividualTargetModel> saveShares(std::vector<IndividualTargetModel> shares)
    {
        return testing::runTask(m_repository->saveIndividualTargets(std::move(shares)));
    }

    // Every stored share of the target, "staff:mnp_1", whoever may read it.
    QStringList storedShares(const QString &targetId)
    {
        QStringList shares;
        // The ->> operator yields text, so the order is that of text: "10" would come before "9".
        // The expected lists in these tests hold because their quotas are single digits; larger
        // ones would need a numeric sort.
        for (const QStringList &row : m_db->query("select staff_id, metrics->>'mnp_1' from public.individual_targets "
                                                  "where target_id = $1 order by metrics->>'mnp_1'",
                                                  {targetId}))
            shares.append(row.value(0) + u':' + row.value(1));
        return shares;
    }

    // Change events are queued: let them arrive before counting.
    qsizetype changesSoFar()
    {
        // Delivers what is already waiting in this thread's event queue. Reading
        // m_changes->count() directly would miss an announcement still queued there.
        QCoreApplication::processEvents();
        return m_changes->count();
    }

    // Declared before the spy that watches it, and members are destroyed in reverse order, so the
    // spy goes first.
    std::unique_ptr<TargetsRepository> m_repository;
    std::unique_ptr<TargetsRepository> m_theirRepository;
    std::unique_ptr<QSignalSpy> m_changes;
};

// Follows one target through its life: created, given a share, listed, changed under the same id
// and read again.
TEST_F(TargetsRepositoryOnStack, SavesATargetWithItsSharesAndAnnouncesEachSaveAfterItReturns)
{
    const TargetModel target = saved(month(at(2025, 3, 1), at(2025, 3, 31, 23, 59, 59), 10));
    EXPECT_EQ(m_changes->count(), 0); // not before the caller has its answer
    ASSERT_TRUE(target.id.has_value());
    EXPECT_EQ(target.endDay, at(2025, 3, 31, 23, 59, 59));
    ASSERT_TRUE(target.store.has_value());
    EXPECT_EQ(target.store->id, m_mine.storeId);
    const std::vector<IndividualTargetModel> shares = saveShares({share(target, m_mine.staffId, 4)});
    // One event for the target and one for its shares, although the first was still at zero when
    // its save had returned.
    EXPECT_EQ(changesSoFar(), 2);
    ASSERT_EQ(shares.size(), 1u);
    ASSERT_TRUE(shares[0].staff.has_value());
    EXPECT_EQ(shares[0].staff->id, m_mine.staffId);
    // An empty list is answered with an empty list and announces nothing, so the count stays at 2.
    EXPECT_TRUE(saveShares({}).empty());
    EXPECT_EQ(changesSoFar(), 2);

    const std::vector<TargetModel> listed = testing::runTask(m_repository->getStoreTargets(m_mine.storeId));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].metrics.mnp1, 10);
    ASSERT_EQ(listed[0].individualTargets.size(), 1u);
    EXPECT_EQ(listed[0].individualTargets[0].metrics.mnp1, 4);
    ASSERT_TRUE(listed[0].individualTargets[0].staff.has_value());

    TargetModel changed = listed[0];
    changed.metrics.mnp1 = 12;
    // The model now has an id, so the save must update: the same id comes back, and the last check
    // of this test still finds a single target.
    EXPECT_EQ(saved(changed).id, target.id);
    const std::optional<TargetModel> reread = testing::runTask(m_repository->getStoreTargetById(*target.id));
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(reread->metrics.mnp1, 12);
    // Saving the target again with a new quota leaves its stored share in place.
    EXPECT_EQ(reread->individualTargets.size(), 1u);
    EXPECT_EQ(testing::runTask(m_repository->getStoreTargets(std::nullopt)).size(), 1u);
}

// The month read goes by overlap with the calendar month, not by whether the given day lies inside
// the period, and among overlapping targets the latest start wins.
TEST_F(TargetsRepositoryOnStack, TheMonthReadFindsTheLatestOverlappingTarget)
{
    const QString otherStore = m_db->query("insert into public.stores (company_id, name, address) "
                                           "values ($1, 'Due', 'Via Po 2') returning id",
                                           {m_mine.companyId})
                                   .value(0)
                                   .value(0);
    // Covers 15 February to 14 March: it touches March but not 18 March, the day asked for below.
    // It is still the answer as long as nothing starts later.
    const TargetModel february = saved(month(at(2025, 2, 15), at(2025, 3, 14, 23, 59, 59)));
    TargetModel elsewhere = month(at(2025, 3, 16), at(2025, 3, 31, 23, 59, 59));
    // This period does contain 18 March and starts later than the February one, so only the store
    // filter keeps it from being chosen.
    elsewhere.storeId = otherStore;
    saved(elsewhere);
    const auto inMarch = [this] {
        return testing::runTask(m_repository->getStoreTargetForMonth(at(2025, 3, 18, 10), m_mine.storeId));
    };
    ASSERT_TRUE(inMarch().has_value());
    EXPECT_EQ(inMarch()->id, february.id);
    const TargetModel march = saved(month(at(2025, 3, 1), at(2025, 3, 31, 23, 59, 59)));
    // April starts later than March does but does not overlap it, so it must not win the March
    // read.
    saved(month(at(2025, 4, 1), at(2025, 4, 30, 23, 59, 59)));
    EXPECT_EQ(inMarch()->id, march.id);
    // No target touches June, and that is an empty result, not a failure.
    EXPECT_FALSE(testing::runTask(m_repository->getStoreTargetForMonth(at(2025, 6, 2), m_mine.storeId)));
    const std::vector<TargetModel> listed = testing::runTask(m_repository->getStoreTargets(m_mine.storeId));
    // February, March and April; the target of the other store is not counted. The next check
    // shows that the latest start comes first.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed.front().startDay, at(2025, 4, 1));
}

TEST_F(TargetsRepositoryOnStack, OfTargetsStartingTheSameDayTheMonthReadGivesTheOneSavedLast)
{
    const auto inMarch = [this] {
        return testing::runTask(m_repository->getStoreTargetForMonth(at(2025, 3, 18, 10), m_mine.storeId)).value();
    };
    TargetModel first = saved(month(at(2025, 3, 1), at(2025, 3, 31, 23, 59, 59), 1));
    const TargetModel second = saved(month(at(2025, 3, 1), at(2025, 3, 31, 23, 59, 59), 2));
    EXPECT_EQ(inMarch().id, second.id);
    // This one ends on 15 March, before the 18 March being asked for, and still wins over the
    // second: with equal starts neither the end nor the day decides.
    const TargetModel third = saved(month(at(2025, 3, 1), at(2025, 3, 15, 23, 59, 59), 3));
    EXPECT_EQ(inMarch().id, third.id);
    // Editing an older one does not make it the month's target again: what counts is when it was made.
    first.metrics.mnp1 = 11;
    saved(first);
    EXPECT_EQ(inMarch().id, third.id);
}

// Gives each operation an argument it must refuse and checks the sentence that operation puts in
// front. Only the start is compared, since the text after it comes from below the repository.
TEST_F(TargetsRepositoryOnStack, EachFailureSaysWhichOperationFailedAndAnnouncesNothing)
{
    const TargetModel target = saved(month(at(2025, 3, 1), at(2025, 3, 31, 23, 59, 59)));
    // Counting here also takes in the event of the save above; otherwise it would arrive later and
    // look like an announcement by one of the failures.
    const qsizetype before = changesSoFar();
    // The first shop's company combined with the other shop's store: every id exists, only the
    // pairing is wrong.
    TargetModel theirStore = month(at(2025, 5, 1), at(2025, 5, 31, 23, 59, 59));
    theirStore.storeId = m_theirs.storeId;
    EXPECT_TRUE(failureOf(m_repository->saveStoreTarget(theirStore))
                    .startsWith(u"Exception: Errore nel salvataggio dell'obiettivo di negozio: "_s));
    EXPECT_TRUE(failureOf(m_repository->saveIndividualTargets({share(target, m_theirs.staffId, 1)}))
                    .startsWith(u"Exception: Errore nel salvataggio degli obiettivi individuali: "_s));
    EXPECT_TRUE(failureOf(m_repository->deleteStoreTarget(u"non-un-id"_s))
                    .startsWith(u"Exception: Errore nell'eliminazione dell'obiettivo di negozio: "_s));
    EXPECT_TRUE(failureOf(m_repository->getStoreTargets(u"non-un-id"_s))
                    .startsWith(u"Exception: Errore nel recupero degli obiettivi di negozio: "_s));
    EXPECT_TRUE(failureOf(m_repository->getStoreTargetById(u"non-un-id"_s))
                    .startsWith(u"Exception: Errore nel recupero dell'obiettivo di negozio: "_s));
    // A failed read is never "no target".
    EXPECT_TRUE(failureOf(m_repository->getStoreTargetForMonth(at(2025, 3, 5), u"non-un-id"_s))
                    .startsWith(u"Exception: Errore nel recupero dell'obiettivo del mese: "_s));
    EXPECT_EQ(changesSoFar(), before);
}

// Not even written behind the program's back: the table's own rule keeps every stored target readable.
// (How an older row that the record cannot take reaches the caller is told without the stack.)
TEST_F(TargetsRepositoryOnStack, AQuotaTheRecordCannotTakeIsNeverStored)
{
    const TargetModel target = saved(month(at(2025, 3, 1), at(2025, 3, 31, 23, 59, 59), 7));
    // The quota is valid JSON but a string, "5", not a number. Even the database session cannot
    // write it, and the stored 7 must survive the attempt.
    EXPECT_THROW(m_db->query("update public.targets set metrics = '{\"mnp_1\": \"5\"}' where id = $1", {*target.id}),
                 std::runtime_error);
    const std::vector<TargetModel> listed = testing::runTask(m_repository->getStoreTargets(m_mine.storeId));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].metrics.mnp1, 7);
}

// What the backend refuses reaches the caller inside the save's own sentence, followed by the backend's text
// naming the rule, and announces nothing.
TEST_F(TargetsRepositoryOnStack, ARefusedQuotaOrPeriodReadsAsTheSavesOwnFailure)
{
    const TargetModel target = saved(month(at(2025, 3, 1), at(2025, 3, 31, 23, 59, 59)));
    const qsizetype before = changesSoFar();
    struct Case
    {
        const char *what;
        QString failure;
        QString sentence;
        QString rule;
    };
    const QString storeSentence = u"Exception: Errore nel salvataggio dell'obiettivo di negozio: "_s;
    // The three saves run while this array is being filled, in the order written, so all of them
    // are over before the loop looks at their messages.
    const Case cases[] = {
        {"a period that ends before it starts",
         failureOf(m_repository->saveStoreTarget(month(at(2025, 5, 31), at(2025, 5, 1)))), storeSentence,
         u"targets_period_check"_s},
        {"a store quota below zero",
         failureOf(m_repository->saveStoreTarget(month(at(2025, 5, 1), at(2025, 5, 31, 23, 59, 59), -5))),
         storeSentence, u"targets_metrics_check"_s},
        {"a member's quota below zero",
         failureOf(m_repository->saveIndividualTargets({share(target, m_mine.staffId, -5)})),
         u"Exception: Errore nel salvataggio degli obiettivi individuali: "_s, u"individual_targets_metrics_check"_s},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(c.failure.startsWith(c.sentence)) << c.what << ": " << c.failure.toStdString();
        EXPECT_TRUE(c.failure.contains(c.rule)) << c.what << ": " << c.failure.toStdString();
    }
    EXPECT_EQ(changesSoFar(), before);
    // Only the valid March target is left; neither refused period was stored.
    EXPECT_EQ(testing::runTask(m_repository->getStoreTargets(m_mine.storeId)).size(), 1u);
}

TEST_F(TargetsRepositoryOnStack, ARetriedSaveUpdatesEachMembersShare)
{
    const TargetModel target = saved(month(at(2025, 3, 1), at(2025, 3, 31, 23, 59, 59)));
    const QString anna = colleague(u"Anna"_s, m_mine.companyId);
    const std::vector<IndividualTargetModel> first =
        saveShares({share(target, m_mine.staffId, 1), share(target, anna, 2)});
    // The same shares again without ids, as after an answer that never arrived, then one with its id
    // beside a new one without: a row without id takes a new id, no member gets a second row.
    saveShares({share(target, m_mine.staffId, 3), share(target, anna, 4)});
    // This must be the share of m_mine.staffId, so the test also relies on the save handing shares
    // back in the order they were given. Were it Anna's, the list below would name her twice.
    IndividualTargetModel known = first[0];
    known.metrics.mnp1 = 5;
    const QString bruno = colleague(u"Bruno"_s, m_mine.companyId);
    const std::vector<IndividualTargetModel> mixed =
        saveShares({known, share(target, anna, 6), share(target, bruno, 7)});
    EXPECT_EQ(mixed.size(), 3u);
    for (const IndividualTargetModel &stored : mixed)
        EXPECT_TRUE(stored.id.has_value() && !stored.id->isEmpty());
    // Five writes after the first two, but three rows: the shop's own member went 1, 3, 5, Anna 2,
    // 4, 6, and Bruno has his 7.
    EXPECT_EQ(storedShares(*target.id), (QStringList{m_mine.staffId + u":5"_s, anna + u":6"_s, bruno + u":7"_s}));
}

TEST_F(TargetsRepositoryOnStack, AfterAStoreChangeOnlyTheListedMembersKeepAShare)
{
    const TargetModel target = saved(month(at(2025, 3, 1), at(2025, 3, 31, 23, 59, 59)));
    const QString anna = colleague(u"Anna"_s, m_mine.companyId);
    const QString bruno = colleague(u"Bruno"_s, m_mine.companyId);
    saveShares({share(target, m_mine.staffId, 1), share(target, anna, 2)});
    // Bruno's list replaces the former one, so the shares of the other two must go although nobody
    // deleted them explicitly.
    saveShares({share(target, bruno, 3)});
    EXPECT_EQ(storedShares(*target.id), (QStringList{bruno + u":3"_s}));
    // A refused save keeps what was stored.
    EXPECT_FALSE(failureOf(m_repository->saveIndividualTargets({share(target, m_theirs.staffId, 9)})).isEmpty());
    EXPECT_EQ(storedShares(*target.id), (QStringList{bruno + u":3"_s}));
    // Moved to a store without staff: no share is left, and the change is announced.
    const qsizetype before = changesSoFar();
    // The other shop's removal ends without an exception but reaches no row, so the share has to
    // be looked up in the table to see that it is still there.
    testing::runTask(m_theirRepository->removeIndividualTargets(*target.id));
    EXPECT_EQ(storedShares(*target.id), (QStringList{bruno + u":3"_s}));
    testing::runTask(m_repository->removeIndividualTargets(*target.id));
    EXPECT_TRUE(storedShares(*target.id).isEmpty());
    EXPECT_EQ(changesSoFar(), before + 1);
}

TEST_F(TargetsRepositoryOnStack, DeletingATargetTakesItsSharesWithIt)
{
    const TargetModel target = saved(month(at(2025, 3, 1), at(2025, 3, 31, 23, 59, 59)));
    saveShares({share(target, m_mine.staffId, 1)});
    const qsizetype before = changesSoFar();
    testing::runTask(m_repository->deleteStoreTarget(*target.id));
    // Target and shares go in one step and are announced once, not once for each row.
    EXPECT_EQ(changesSoFar(), before + 1);
    // The database session sees rows of any company, so an empty list means the share is gone and
    // not merely hidden.
    EXPECT_TRUE(storedShares(*target.id).isEmpty());
    EXPECT_TRUE(testing::runTask(m_repository->getStoreTargets(std::nullopt)).empty());
}

// Reads from the other shop come back empty and its delete ends quietly, while its writes fail.
// Since the quiet ones prove nothing by themselves, the end of the test reads the rows again from
// the owner's side.
TEST_F(TargetsRepositoryOnStack, AnotherShopNeitherReadsNorReachesTheTargets)
{
    const TargetModel target = saved(month(at(2025, 3, 1), at(2025, 3, 31, 23, 59, 59)));
    saveShares({share(target, m_mine.staffId, 1)});
    EXPECT_TRUE(testing::runTask(m_theirRepository->getStoreTargets(std::nullopt)).empty());
    EXPECT_FALSE(testing::runTask(m_theirRepository->getStoreTargetForMonth(at(2025, 3, 5), m_mine.storeId)));
    EXPECT_FALSE(testing::runTask(m_theirRepository->getStoreTargetById(*target.id)));
    testing::runTask(m_theirRepository->deleteStoreTarget(*target.id));
    // Their share naming my target, or mine naming their staff member, is refused like a missing row.
    IndividualTargetModel intruder{
        .targetId = *target.id, .companyId = m_theirs.companyId, .staffId = m_theirs.staffId};
    EXPECT_FALSE(failureOf(m_theirRepository->saveIndividualTargets({intruder})).isEmpty());
    TargetModel overwrite = target;
    overwrite.metrics.mnp1 = 99;
    // Carries the real id and the first shop's company, with 99 as the new quota. The target was
    // saved with 0, and 0 is what the last check must still find.
    EXPECT_FALSE(failureOf(m_theirRepository->saveStoreTarget(overwrite)).isEmpty());
    EXPECT_EQ(storedShares(*target.id), (QStringList{m_mine.staffId + u":1"_s}));
    const std::vector<TargetModel> mine = testing::runTask(m_repository->getStoreTargets(std::nullopt));
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].metrics.mnp1, 0);
}

} // namespace
} // namespace korvan

/*
 * Checks how many operations a target's progress counts, for one target at a time and for many
 * read together, where the two ways must agree. Operations are written by SQL through m_db with
 * chosen creation instants, while the service reads them through m_client. The targets exist in
 * memory only, so a test shapes its own from m_target. Many cases lie on the edges of a month,
 * where Rome time and UTC fall on different days.
 */
#include "targets_on_stack.h"

#include "core/time/manual_clock.h"
#include "features/targets/services/target_progress_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A March target (the clocks go forward on the 30th) of the first shop, its operations written straight
// into the tables with the creation instants the test needs.
class TargetProgressOnStack : public testing::TargetsOnStack
{
protected:
    void SetUp() override
    {
        TargetsOnStack::SetUp();
        if (noStack())
            return;
        // A fixed clock gives the same month and the same elapsed working days on whatever day the
        // test runs.
        m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 18), QTime(9, 0)));
        m_service = std::make_unique<TargetProgressService>(m_client, m_clock);
        m_target = TargetModel::empty(m_clock->now());
        m_target.id = u"t1"_s;
        m_target.companyId = m_mine.companyId;
        m_target.storeId = m_mine.storeId;
        m_target.metrics.mnp1 = 10;
    }

    // An operation of one mnp line created at the given Rome wall-clock time.
    void operation(const testing::TestTenant &shop, const QString &romeTime, const QString &status = u"success"_s)
    {
        const QString id = m_db->query("insert into public.operations (company_id, store_id, staff_id, status) "
                                       "values ($1, $2, $3, $4) returning id",
                                       {shop.companyId, shop.storeId, shop.staffId, status})
                               .value(0)
                               .value(0);
        m_db->query("insert into public.operation_details (id, operation_id, company_id, type) "
                    "values (gen_random_uuid(), $1, $2, 'mnp')",
                    {id, shop.companyId});
        // The creation stamp is the backend's own; only a session without triggers may set it.
        m_db->query("set session_replication_role = replica");
        // The text is read as Rome wall-clock time and turned into an instant: 2025-04-01
        // 00:30:00, in summer time, is stored as 22:30 UTC on 31 March.
        m_db->query("update public.operations set created_at = ($1::timestamp at time zone 'Europe/Rome') "
                    "where id = $2",
                    {romeTime, id});
        // The role lasts for the whole database session, and m_db is used again for later inserts,
        // so triggers have to be restored here.
        m_db->query("set session_replication_role = origin");
    }

    // As many operations of one mnp line, a second apart from the given Rome wall-clock time on.
    void operations(int count, const QString &romeTime)
    {
        m_db->query("set session_replication_role = replica");
        // One statement inserts the operations and feeds their returned ids to the detail lines,
        // which saves round trips for each row. The series starts at 1, so 1100 operations from
        // 09:00:00 run from 09:00:01 to 09:18:20.
        m_db->query("with made as (insert into public.operations (company_id, store_id, staff_id, status, created_at) "
                    "select $1::uuid, $2::uuid, $3::uuid, 'success', "
                    "($4::timestamp at time zone 'Europe/Rome') + n * interval '1 second' "
                    "from generate_series(1, $5::int) n returning id, company_id) "
                    "insert into public.operation_details (id, operation_id, company_id, type) "
                    "select gen_random_uuid(), id, company_id, 'mnp' from made",
                    {m_mine.companyId, m_mine.storeId, m_mine.staffId, romeTime, QString::number(count)});
        m_db->query("set session_replication_role = origin");
    }

    // My store's target for the month of the day.
    [[nodiscard]] TargetModel monthTarget(const QString &id, QDate day) const
    {
        // Company, store and metrics come from the copy of m_target; only id and period change.
        // The end is the month's last second, which still counts.
        TargetModel target = m_target;
        target.id = id;
        target.startDay = firstMomentOfMonth(day);
        target.endDay = lastSecondOfMonth(day);
        return target;
    }

    qint64 mnpCounted()
    {
        return testing::runTask(m_service->calculateTargetProgress(m_target)).category(u"mnp"_s)->actual;
    }

    std::shared_ptr<ManualClock> m_clock;
    std::unique_ptr<TargetProgressService> m_service;
    TargetModel m_target;
};

TEST_F(TargetProgressOnStack, CountsTheOperationsOfTheLocalMonthOnly)
{
    operation(m_mine, u"2025-03-01 00:00:00"_s);
    operation(m_mine, u"2025-03-31 23:59:59"_s);
    operation(m_mine, u"2025-03-15 12:00:00"_s, u"failure"_s);
    operation(m_mine, u"2025-03-15 12:00:00"_s, u"draft"_s);
    operation(m_mine, u"2025-02-28 23:59:59"_s);
    operation(m_mine, u"2025-04-01 00:30:00"_s); // still 31 March in UTC
    operation(m_theirs, u"2025-03-10 10:00:00"_s);
    const TargetProgressModel progress = testing::runTask(m_service->calculateTargetProgress(m_target));
    // The three are the operations at the month's first and last second and the draft; the
    // failure, the neighbouring months and the other shop are left out.
    EXPECT_EQ(progress.category(u"mnp"_s)->actual, 3);
    // "Now" is the clock's: 18 March 2025.
    EXPECT_EQ(progress.elapsedWorkingDays, 15);
    ASSERT_EQ(progress.staffProgress.size(), 1u);
    EXPECT_EQ(progress.staffProgress[0].staffId, std::optional(m_mine.staffId));
    EXPECT_EQ(progress.staffProgress[0].category(u"mnp"_s)->targetS1, 10);
}

TEST_F(TargetProgressOnStack, AFailedReadIsNeverAMonthWithoutSales)
{
    // The store id is not a valid uuid, so the backend refuses the read; both ways of asking must
    // raise that instead of giving a count of 0.
    m_target.storeId = u"non-un-negozio"_s;
    const QString failure = u"Exception: Errore nel caricamento delle operazioni per il target: "_s;
    EXPECT_TRUE(failureOf(m_service->calculateTargetProgress(m_target)).startsWith(failure));
    EXPECT_TRUE(failureOf(m_service->calculateTargetsProgress({m_target})).startsWith(failure));
}

TEST_F(TargetProgressOnStack, SeveralTargetsReadAtOnceCountWhatEachCountsAlone)
{
    operation(m_mine, u"2025-02-28 23:59:59"_s);
    operation(m_mine, u"2025-03-01 00:30:00"_s); // still February in UTC
    operation(m_mine, u"2025-03-15 12:00:00"_s);
    operation(m_mine, u"2025-03-20 10:00:00"_s, u"failure"_s);
    operation(m_mine, u"2025-03-31 23:59:59.5"_s); // after March's last second
    operation(m_mine, u"2025-04-01 00:00:00"_s);
    operation(m_mine, u"2025-04-30 23:59:59"_s);
    operation(m_mine, u"2025-05-10 09:00:00"_s);
    operation(m_theirs, u"2025-03-10 10:00:00"_s);

    const auto period = [this](const char *id, QDateTime start, QDateTime end) {
        TargetModel target = m_target;
        target.id = QString::fromLatin1(id);
        target.startDay = std::move(start);
        target.endDay = std::move(end);
        return target;
    };
    const TargetModel march =
        period("march", firstMomentOfMonth(QDate(2025, 3, 1)), lastSecondOfMonth(QDate(2025, 3, 1)));
    const TargetModel april =
        period("april", firstMomentOfMonth(QDate(2025, 4, 1)), lastSecondOfMonth(QDate(2025, 4, 1)));
    const TargetModel quarter = period("quarter", march.startDay, lastSecondOfMonth(QDate(2025, 5, 1)));
    // In Rome this runs from 01:00 on 1 March to 01:59:59 on 1 April, as the offset goes from one
    // hour to two. It therefore misses 00:30 on 1 March and takes in midnight of 1 April.
    const TargetModel utcMarch = period("utc-march", QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC),
                                        QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59), Qt::UTC));
    TargetModel withoutStore = period("without-store", march.startDay, march.endDay);
    withoutStore.storeId.reset();
    TargetModel theirs = period("theirs", march.startDay, march.endDay);
    theirs.companyId = m_theirs.companyId;
    theirs.storeId = m_theirs.storeId;
    // Results are keyed by target id, so this one can have none: seven targets go in and six come
    // out.
    TargetModel withoutId = april;
    withoutId.id.reset();
    const std::vector<TargetModel> targets{march, april, quarter, utcMarch, withoutStore, theirs, withoutId};

    const QHash<QString, TargetProgressModel> together = testing::runTask(m_service->calculateTargetsProgress(targets));
    EXPECT_EQ(together.size(), 6);
    for (const TargetModel &target : targets) {
        if (target.id) {
            EXPECT_EQ(together.value(*target.id), testing::runTask(m_service->calculateTargetProgress(target)))
                << target.id->toStdString();
        }
    }
    // March counts 1 March 00:30 and 15 March: the failure is left out, and 23:59:59.5 is past its
    // end. The quarter takes that one too, with two of April and one of May, which makes 6. The
    // other shop's target gets 0 in spite of its operation of 10 March, as this client reads none
    // of that company's rows.
    const std::vector<std::pair<QString, qint64>> counted{
        {u"march"_s, 2}, {u"april"_s, 2}, {u"quarter"_s, 6}, {u"utc-march"_s, 3}, {u"theirs"_s, 0}};
    for (const auto &[id, pieces] : counted)
        EXPECT_EQ(together.value(id).category(u"mnp"_s)->actual, pieces) << id.toStdString();
}

TEST_F(TargetProgressOnStack, ThreeHundredTargetsOfDistinctMonthsCountWhatEachCountsAlone)
{
    operation(m_mine, u"2001-01-10 10:00:00"_s);
    operation(m_mine, u"2013-06-30 23:59:59"_s);
    operation(m_mine, u"2013-07-01 00:00:00"_s);
    operation(m_mine, u"2025-12-31 12:00:00"_s);
    std::vector<TargetModel> targets;
    // Month 0 is January 2001 and month 299 is December 2025, so the periods follow one another
    // without overlapping.
    for (int month = 0; month < 300; ++month)
        targets.push_back(monthTarget(u"m"_s + QString::number(month), QDate(2001, 1, 1).addMonths(month)));

    const QHash<QString, TargetProgressModel> together = testing::runTask(m_service->calculateTargetsProgress(targets));
    ASSERT_EQ(together.size(), 300);
    qint64 pieces = 0;
    for (const TargetModel &target : targets) {
        const TargetProgressModel alone = testing::runTask(m_service->calculateTargetProgress(target));
        EXPECT_EQ(together.value(*target.id), alone) << target.id->toStdString();
        pieces += together.value(*target.id).category(u"mnp"_s)->actual;
    }
    // Each of the four operations belongs to one month; the two around midnight of 1 July 2013
    // must be neither counted twice nor lost.
    EXPECT_EQ(pieces, 4);
    // m149 lies 149 months after January 2001: 144 make 12 years and 5 more lead to June.
    EXPECT_EQ(together.value(u"m149"_s).category(u"mnp"_s)->actual, 1) << "June 2013";
}

TEST_F(TargetProgressOnStack, AMonthOfMoreOperationsThanOneAnswerHoldsIsCountedWhole)
{
    // 1100 is above the limit of a thousand rows, so one read cannot hold March; the April pair
    // shows that a long month does not crowd out its neighbour when both are read together.
    operations(1100, u"2025-03-03 09:00:00"_s);
    operations(2, u"2025-04-03 09:00:00"_s);
    // The stack, like a hosted backend, answers at most a thousand rows to a read.
    const std::vector<TargetModel> targets{monthTarget(u"march"_s, QDate(2025, 3, 1)),
                                           monthTarget(u"april"_s, QDate(2025, 4, 1))};

    const QHash<QString, TargetProgressModel> together = testing::runTask(m_service->calculateTargetsProgress(targets));
    for (const auto &[target, pieces] : {std::pair(targets[0], 1100), std::pair(targets[1], 2)}) {
        const TargetProgressModel alone = testing::runTask(m_service->calculateTargetProgress(target));
        EXPECT_EQ(alone.category(u"mnp"_s)->actual, pieces) << target.id->toStdString();
        EXPECT_EQ(together.value(*target.id), alone) << target.id->toStdString();
    }
}

TEST_F(TargetProgressOnStack, ATargetWithoutStoreAsksNothing)
{
    operation(m_mine, u"2025-03-05 10:00:00"_s);
    // The operation exists, so the 0 comes from the missing store; putting the store back and
    // getting 1 confirms it.
    m_target.storeId.reset();
    EXPECT_EQ(mnpCounted(), 0);
    m_target.storeId = m_mine.storeId;
    EXPECT_EQ(mnpCounted(), 1);
}

} // namespace
} // namespace korvan

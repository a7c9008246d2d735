/*
 * Checks how quotas and operations become progress figures, from one category up to a store with
 * its staff. Operations in JSON are first aggregated into counts, and these go with a target and a
 * moment into progressOf, which builds the store's categories and one entry per staff member. The
 * moment is passed in, so the results don't depend on the day of the run. Tables of named cases
 * cover the status rules and the rounding of shared quotas.
 */
#include "features/targets/services/target_progress_service.h"
#include "rome_time.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <string>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

struct StatusCase
{
    // Becomes part of the generated test's name, so it must be unique within the table and hold
    // only letters, digits or underscores.
    const char *name;
    qint64 actual;
    qint64 s1;
    qint64 s2;
    // The current day counts both as elapsed and as remaining, which is why 10 and 11 go with a
    // total of 20.
    int elapsed;
    int remaining;
    int total;
    TargetPacingStatus status;
    double projected;
};

class CategoryStatusTest : public ::testing::TestWithParam<StatusCase>
{};

TEST_P(CategoryStatusTest, TakesTheFirstStatusThatHolds)
{
    const StatusCase &c = GetParam();
    const CategoryProgress progress =
        CategoryProgress::calculate(u"mnp"_s, u"MNP"_s, c.actual, c.s1, c.s2, c.elapsed, c.remaining, c.total);
    // The order of the rules matters: without any quota the status is notSet whatever the pieces,
    // and before the period starts it is inLineS1 although the projection is 0.
    EXPECT_EQ(progress.status, c.status);
    EXPECT_DOUBLE_EQ(progress.projected, c.projected);
}

using enum TargetPacingStatus;
// The projection is the pieces per elapsed day times the total days: 3 / 10 * 20 gives 6, which is
// 60 percent of the quota of 10 and recoverable, while 2 pieces give 4, or 40 percent, and
// critical. With a second quota alone, 9 of 10 is still inLineS1, since there is no first quota to
// miss.
INSTANTIATE_TEST_SUITE_P(
    Pacing, CategoryStatusTest,
    ::testing::Values(StatusCase{"HalfwayProjectsAboveFiftyFivePercent", 3, 10, 0, 10, 11, 20, recoverable, 6},
                      StatusCase{"HalfwayProjectsBelow", 2, 10, 0, 10, 11, 20, critical, 4},
                      StatusCase{"HalfwayOnCourse", 5, 10, 0, 10, 11, 20, inLineS1, 10},
                      StatusCase{"HalfwayOnCourseForTheChallenge", 10, 10, 20, 10, 11, 20, inLineS2, 20},
                      StatusCase{"BeforeThePeriod", 0, 10, 20, 0, 20, 20, inLineS1, 0},
                      StatusCase{"AfterThePeriodAtSixPieces", 6, 10, 0, 20, 0, 20, recoverable, 6},
                      StatusCase{"AfterThePeriodAtFivePieces", 5, 10, 0, 20, 0, 20, critical, 5},
                      StatusCase{"ChallengeOnlyBelow", 9, 0, 10, 10, 1, 10, inLineS1, 9},
                      StatusCase{"ChallengeOnlyReached", 10, 0, 10, 10, 1, 10, inLineS2, 10},
                      StatusCase{"NoQuota", 4, 0, 0, 10, 11, 20, notSet, 8}),
    [](const ::testing::TestParamInfo<StatusCase> &testCase) { return std::string(testCase.param.name); });

TEST(CategoryProgressTest, RatesUseRealDivisions)
{
    // Nothing has elapsed, so the actual rate is 0 and not a division by zero. The required rate
    // is 10 / 24, about 0.417, which whole-number division would turn into 0.
    const CategoryProgress before = CategoryProgress::calculate(u"mnp"_s, u"MNP"_s, 0, 10, 15, 0, 24, 24);
    EXPECT_DOUBLE_EQ(before.requiredDailyRateS1, 10.0 / 24);
    EXPECT_DOUBLE_EQ(before.requiredDailyRateS2, 15.0 / 24);
    EXPECT_DOUBLE_EQ(before.actualDailyRate, 0);
    // With no day left the required rate is 0 even though 4 pieces are missing; 6 pieces over 20
    // days make 0.3.
    const CategoryProgress after = CategoryProgress::calculate(u"mnp"_s, u"MNP"_s, 6, 10, 15, 20, 0, 20);
    EXPECT_DOUBLE_EQ(after.requiredDailyRateS1, 0);
    EXPECT_DOUBLE_EQ(after.actualDailyRate, 0.3);
    // Reaching the second quota counts as achieved even when no first quota is set, and an
    // achieved category is no longer merely in line.
    const CategoryProgress reached = CategoryProgress::calculate(u"mnp"_s, u"MNP"_s, 10, 0, 10, 10, 1, 10);
    EXPECT_TRUE(reached.isAchieved());
    EXPECT_FALSE(reached.isInLineOnly());
    const CategoryProgress none = CategoryProgress::calculate(u"mnp"_s, u"MNP"_s, 4, 0, 0, 10, 11, 20);
    EXPECT_EQ(none.targetS1, 0);
    EXPECT_DOUBLE_EQ(none.requiredDailyRateS1, 0);
}

// Qt returns an empty array for text that does not parse, so a slip in the JSON shows up as
// missing counts and not as an error here.
QJsonArray operations(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

qint64 countOf(const OperationCounts &counts, const char *key)
{
    // The counts are stored by position, parallel to the table of category fields, so the key has
    // to be turned into an index first.
    for (std::size_t i = 0; i < kCategoryQuotaFields.size(); ++i) {
        if (std::string(kCategoryQuotaFields[i].key) == key)
            return counts.store[i];
    }
    // No real count is expected to be negative, so a misspelt key can't pass for a category with 0
    // pieces.
    return -1;
}

TEST(OperationCountsTest, EachLineCountsInItsCategories)
{
    const OperationCounts counts = TargetProgressService::aggregateOperationCounts(operations(R"([
        {"staff_id": "a", "is_business": true, "operation_details": [{"type": "mnp", "quantity": 1},
                                                                   {"type": null, "quantity": 5}]},
        {"staff_id": "b", "operation_details": [
            {"type": "energy", "quantity": 1, "providers": {"name": " NeroX "}},
            {"type": "energy", "quantity": 1, "providers": {"name": "Altra Luce"}},
            {"type": "energy", "quantity": 1, "providers": null},
            {"type": "entertainment", "sub_type": "  Calcio Serie A ", "quantity": 2},
            {"type": "entertainment", "sub_type": "Cinema", "quantity": 1},
            {"type": "ricontatto"}, {"type": "fwa", "quantity": 3}, {"type": "qualcosa"},
            {"type": "nip", "quantity": 0}, {"type": "al", "quantity": -3}, {"type": "cb", "quantity": 2.7},
            {"type": "business", "quantity": 1}]},
        {"staff_id": null, "operation_details": [{"type": "MNP", "quantity": 4}]},
        {"staff_id": "c", "operation_details": null}
    ])"));
    // One piece comes from the business operation of a, whose mnp line counts as business, and one
    // from the line of type business. The line with a null type adds nothing, or its 5 would show
    // here.
    EXPECT_EQ(countOf(counts, "business"), 2);
    // These are the 4 pieces of the operation without staff: the type matches in any case, and the
    // mnp line of a is not among them.
    EXPECT_EQ(countOf(counts, "mnp"), 4);
    EXPECT_EQ(countOf(counts, "energiaNerox"), 1);
    // A named provider other than NeroX and a null provider both end up here.
    EXPECT_EQ(countOf(counts, "energiaAltri"), 2);
    EXPECT_EQ(countOf(counts, "calcio"), 2);
    // The football line counts in two categories: its 2 pieces are in calcio and again here,
    // together with the 1 of Cinema.
    EXPECT_EQ(countOf(counts, "contenuti"), 3);
    // A missing quantity counts as 1, and so do 0 and -3 in the next two checks; 2.7 is cut to 2.
    EXPECT_EQ(countOf(counts, "ricontatti"), 1);
    EXPECT_EQ(countOf(counts, "nip"), 1);
    EXPECT_EQ(countOf(counts, "al"), 1);
    EXPECT_EQ(countOf(counts, "cb"), 2);
    // The operation without staff counts for the store but adds nobody here, while c is listed
    // although its details are null.
    EXPECT_EQ(counts.staffOrder, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(counts.staff.value(u"a"_s)[3], 1); // business
}

// A store target of March 2025 seen on the 18th (elapsed 15, remaining 12, total 26).
class TargetProgressTest : public ::testing::Test
{
protected:
    // Default metrics mean a share without quotas of its own, the case in which the store's quota
    // is divided.
    static IndividualTargetModel share(const char *staffId, bool active = true, TargetMetrics metrics = {})
    {
        StaffMemberModel member;
        member.id = QString::fromLatin1(staffId);
        member.name = u"Membro "_s + QString::fromLatin1(staffId);
        member.isActive = active;
        return {.targetId = u"t1"_s, .staffId = QString::fromLatin1(staffId), .staff = member, .metrics = metrics};
    }

    TargetModel target(qint64 mnp1, std::vector<IndividualTargetModel> shares = {}) const
    {
        TargetModel t = TargetModel::empty(m_now);
        t.id = u"t1"_s;
        t.storeId = u"s1"_s;
        // Only this quota is set, so the other categories of the result have none.
        t.metrics.mnp1 = mnp1;
        t.individualTargets = std::move(shares);
        return t;
    }

    static qint64 mnpQuota(const TargetProgressModel &progress, const char *staffId)
    {
        const TargetProgressModel *entry = progress.staff(QString::fromLatin1(staffId));
        // A result of -1 means that the member has no entry at all, which differs from an entry
        // with a quota of 0.
        return entry ? entry->category(u"mnp"_s)->targetS1 : -1;
    }

    // Declared before m_now and so constructed first; the local time below is made with it in
    // place.
    testing::RomeTime m_rome;
    // The expected days fit a week from Monday to Saturday: March has 31 days and five Sundays, so
    // 26. The 18th counts on both sides, giving 18 - 3 = 15 elapsed and 14 - 2 = 12 remaining.
    QDateTime m_now = QDateTime(QDate(2025, 3, 18), QTime(11, 0));
};

TEST_F(TargetProgressTest, TheStoreResultHoldsEveryCategoryInOrder)
{
    const OperationCounts counts = TargetProgressService::aggregateOperationCounts(
        operations(R"([{"staff_id": "a", "operation_details": [{"type": "entertainment", "sub_type": "calcio",
                                                                "quantity": 2}, {"type": "mnp"}]}])"));
    const TargetProgressModel progress = TargetProgressService::progressOf(target(10), counts, m_now);
    ASSERT_EQ(progress.categories.size(), 14);
    EXPECT_EQ(progress.categories.front().key, u"mnp"_s);
    EXPECT_EQ(progress.categories.back().label, u"Ricontatti / Bollette"_s);
    EXPECT_EQ(progress.totalWorkingDays, 26);
    EXPECT_EQ(progress.elapsedWorkingDays, 15);
    EXPECT_EQ(progress.remainingWorkingDays, 12);
    // The 2 football pieces are summed in both of their categories, and mnp adds 1, so 2 + 2 + 1.
    // Only mnp has a quota, hence one active category.
    EXPECT_EQ(progress.totalActualPieces(), 5);
    EXPECT_EQ(progress.countTotalActive(), 1);
    EXPECT_EQ(progress.targetId, u"t1"_s);
    EXPECT_FALSE(progress.staffId.has_value());
    // Member a has no share but appears in the operations, which is enough for an entry. Its name
    // is unknown, since names come with the shares.
    ASSERT_EQ(progress.staffProgress.size(), 1u);
    EXPECT_FALSE(progress.staffProgress[0].staffName.has_value());
    EXPECT_TRUE(progress.staffProgress[0].staffProgress.empty());
}

struct SplitCase
{
    const char *name;
    qint64 storeQuota;
    int shares;
    qint64 each;
};

// The fixture already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in Test a second time.
class SharedQuotaTest : public TargetProgressTest, public ::testing::WithParamInterface<SplitCase>
{};

TEST_P(SharedQuotaTest, DividesTheStoreQuotaRoundingHalvesAway)
{
    std::vector<IndividualTargetModel> shares;
    // The shares carry no quotas of their own, so the store's quota is divided among them; the
    // loop index serves as the staff id.
    for (int i = 0; i < GetParam().shares; ++i)
        shares.push_back(share(QByteArray::number(i).constData()));
    const TargetProgressModel progress =
        TargetProgressService::progressOf(target(GetParam().storeQuota, shares), {}, m_now);
    ASSERT_EQ(progress.staffProgress.size(), static_cast<std::size_t>(GetParam().shares));
    for (const TargetProgressModel &entry : progress.staffProgress)
        EXPECT_EQ(entry.category(u"mnp"_s)->targetS1, GetParam().each);
}

// The quota is rounded member by member, with halves going away from zero: 5 / 2 = 2.5 gives 3 and
// -5 / 2 gives -3, while 1249 / 100 = 12.49 stays 12. The parts need not add up to the store's
// quota, since two times 3 is 6 for a quota of 5.
INSTANTIATE_TEST_SUITE_P(Splits, SharedQuotaTest,
                         ::testing::Values(SplitCase{"TenOverThree", 10, 3, 3}, SplitCase{"FiveOverTwo", 5, 2, 3},
                                           SplitCase{"SevenOverTwo", 7, 2, 4}, SplitCase{"OneOverTwo", 1, 2, 1},
                                           SplitCase{"TwelveAndAHalf", 25, 2, 13},
                                           SplitCase{"JustBelowTheHalf", 1249, 100, 12},
                                           SplitCase{"NegativeHalf", -5, 2, -3}),
                         [](const ::testing::TestParamInfo<SplitCase> &testCase) {
                             return std::string(testCase.param.name);
                         });

TEST_F(TargetProgressTest, OwnQuotasOfOneShareTurnTheOthersToTheirOwn)
{
    TargetMetrics own;
    own.mnp1 = 6;
    const OperationCounts counts = TargetProgressService::aggregateOperationCounts(
        operations(R"([{"staff_id": "x", "operation_details": [{"type": "mnp"}]}])"));
    const TargetProgressModel progress =
        TargetProgressService::progressOf(target(10, {share("a", true, own), share("b"), share("c")}), counts, m_now);
    EXPECT_EQ(mnpQuota(progress, "a"), 6);
    // As soon as one share has quotas of its own, the store's is no longer divided among the
    // shares: b shows its own 0 and not 10 / 3, and its status becomes notSet.
    EXPECT_EQ(mnpQuota(progress, "b"), 0);
    EXPECT_EQ(progress.staff(u"b"_s)->category(u"mnp"_s)->status, TargetPacingStatus::notSet);
    EXPECT_EQ(mnpQuota(progress, "x"), 3); // seen in the operations, no share: the store's over three
    EXPECT_EQ(progress.staff(u"a"_s)->staffName, std::optional(u"Membro a"_s));
}

TEST_F(TargetProgressTest, InactiveAndRepeatedSharesFollowTheirRules)
{
    TargetMetrics later;
    later.mnp1 = 9;
    const OperationCounts counts = TargetProgressService::aggregateOperationCounts(operations(R"([
        {"staff_id": "gone", "operation_details": [{"type": "mnp", "quantity": 2}]},
        {"staff_id": "a", "operation_details": [{"type": "mnp"}]}])"));
    const TargetProgressModel progress = TargetProgressService::progressOf(
        target(10, {share("a"), share("gone", false), share("b"), share("a", true, later)}), counts, m_now);
    EXPECT_EQ(progress.staffProgress.size(), 2u);
    EXPECT_EQ(progress.staffProgress[0].staffId, std::optional(u"a"_s));
    // Of two shares for the same member the later one gives the quotas, while the entry keeps the
    // first one's place in the list.
    EXPECT_EQ(mnpQuota(progress, "a"), 9);
    EXPECT_EQ(mnpQuota(progress, "b"), 0);
    // An inactive member gets no entry even when seen in the operations, but the 2 pieces still
    // count for the store, so 2 + 1 = 3 below.
    EXPECT_EQ(progress.staff(u"gone"_s), nullptr);
    EXPECT_EQ(progress.category(u"mnp"_s)->actual, 3);
}

TEST_F(TargetProgressTest, WithoutSharesTheSeenStaffSplitTheQuota)
{
    // Operations without any detail line still mark their staff as seen, so the quota of 5 is
    // split in two and 2.5 rounds to 3 for both.
    const OperationCounts counts = TargetProgressService::aggregateOperationCounts(operations(R"([
        {"staff_id": "a", "operation_details": []}, {"staff_id": "b", "operation_details": []}])"));
    const TargetProgressModel progress = TargetProgressService::progressOf(target(5), counts, m_now);
    EXPECT_EQ(mnpQuota(progress, "a"), 3);
    EXPECT_EQ(mnpQuota(progress, "b"), 3);
}

} // namespace
} // namespace korvan

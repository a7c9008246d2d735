/*
 * Checks how a target and its quotas are read from JSON rows and written back as JSON. Most rows
 * come from targetRow, which lays a test's own keys over one valid row, and go through readRecord;
 * quotas on their own go through TargetMetrics::fromMap. writeRecord, toEntries and toMap cover
 * the way back. The cases fix which older keys still count, which bad input throws which error,
 * which keys are left out on writing, and the month that TargetModel::empty spans.
 */
#include "core/data/record.h"
#include "core/data/row_reader.h"
#include "features/targets/models/target_model.h"
#include "rome_time.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Text that does not parse gives an empty object and no error, so a slip in a test's literal reads
// like a row without keys.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// A key in extra replaces the base row's value whole, without merging into it. A key can be set to
// null this way but not taken out, so a test that needs one missing removes it from the result
// itself.
QJsonObject targetRow(const char *extra)
{
    QJsonObject row = json(R"({"id": "t1", "start_day": "2025-03-01T00:00:00", "end_day": "2025-03-31T23:59:59",
                               "company_id": "c1", "store_id": "s1", "metrics": {}})");
    const QJsonObject more = json(extra);
    for (auto it = more.begin(); it != more.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

struct QuotaCase
{
    // Becomes the last part of the test's name, so it has to be unique in the suite and made of
    // letters, digits and underscores.
    const char *name;
    const char *object;
    // Points at the field to look at, which lets one test body serve quotas of different names.
    qint64 TargetMetrics::*member;
    qint64 expected;
};

class QuotaReadingTest : public ::testing::TestWithParam<QuotaCase>
{};

TEST_P(QuotaReadingTest, ReadsTheKeyThenItsOlderKeys)
{
    // The dot binds tighter than .*, so GetParam().member is taken first and then applied to the
    // metrics just read.
    EXPECT_EQ(TargetMetrics::fromMap(json(GetParam().object)).*GetParam().member, GetParam().expected);
}

// Fractions are cut toward zero: 3.9 gives 3, and -2.5 gives -2 rather than -3. Where two
// spellings are present one wins and they are not added up: energia_nerox_1 (1) over energia_nerox
// (4), energia_altri (5) over Energia_altri (9). The plain ricontatti key feeds the first
// threshold alone, so ricontatti2 stays 0.
INSTANTIATE_TEST_SUITE_P(
    Quotas, QuotaReadingTest,
    ::testing::Values(QuotaCase{"Current", R"({"mnp_1": 7})", &TargetMetrics::mnp1, 7},
                      QuotaCase{"TruncatedDown", R"({"mnp_1": 3.9})", &TargetMetrics::mnp1, 3},
                      QuotaCase{"TruncatedTowardZero", R"({"mnp_2": -2.5})", &TargetMetrics::mnp2, -2},
                      QuotaCase{"NullIsZero", R"({"nip_1": null})", &TargetMetrics::nip1, 0},
                      QuotaCase{"NeroxOlder", R"({"energia_nerox": 4})", &TargetMetrics::energiaNerox1, 4},
                      QuotaCase{"NeroxCapitalised", R"({"Energia_nerox": 2})", &TargetMetrics::energiaNerox1, 2},
                      QuotaCase{"NeroxCurrentWins", R"({"energia_nerox_1": 1, "energia_nerox": 4})",
                                &TargetMetrics::energiaNerox1, 1},
                      QuotaCase{"NeroxS2Capitalised", R"({"Energia_nerox_2": 7})", &TargetMetrics::energiaNerox2, 7},
                      QuotaCase{"AltriOlder", R"({"energia_altri": 5, "Energia_altri": 9})",
                                &TargetMetrics::energiaAltri1, 5},
                      QuotaCase{"AltriS2Capitalised", R"({"Energia_altri_2": 6})", &TargetMetrics::energiaAltri2, 6},
                      QuotaCase{"RicontattiOlder", R"({"ricontatti": 3})", &TargetMetrics::ricontatti1, 3},
                      QuotaCase{"RicontattiS2HasNoOlderKey", R"({"ricontatti": 3})", &TargetMetrics::ricontatti2, 0}),
    [](const ::testing::TestParamInfo<QuotaCase> &testCase) { return std::string(testCase.param.name); });

TEST(TargetMetricsTest, AQuotaThatIsNotANumberIsATypeError)
{
    EXPECT_THROW((void)TargetMetrics::fromMap(json(R"({"mnp_1": "5"})")), RecordTypeError);
    EXPECT_THROW((void)TargetMetrics::fromMap(json(R"({"fin_2": true})")), RecordTypeError);
    // Here the bad quota sits inside a whole row, so the error has to come out through readRecord
    // with its type unchanged.
    EXPECT_THROW((void)readRecord<TargetModel>(targetRow(R"({"metrics": {"cb_1": {}}})")), RecordTypeError);
}

// A zero quota such as mnp_2 is written too, but calcio_1, also 0 here, is left out. The older
// keys energia_nerox and ricontatti repeat the first threshold's values, 6 and 3.
TEST(TargetMetricsTest, WritesItsKeysInTheFixedOrder)
{
    TargetMetrics metrics;
    metrics.mnp1 = 10;
    metrics.calcio2 = 2;
    metrics.energiaNerox1 = 6;
    metrics.ricontatti1 = 3;
    QStringList keys;
    for (const auto &[key, value] : metrics.toEntries())
        keys.append(key);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(keys, (QStringList{u"mnp_1"_s,
                                 u"mnp_2"_s,
                                 u"unica_1"_s,
                                 u"unica_2"_s,
                                 u"nip_1"_s,
                                 u"nip_2"_s,
                                 u"business_1"_s,
                                 u"business_2"_s,
                                 u"contenuti_1"_s,
                                 u"contenuti_2"_s,
                                 u"calcio_2"_s,
                                 u"fin_1"_s,
                                 u"fin_2"_s,
                                 u"upselling_1"_s,
                                 u"upselling_2"_s,
                                 u"cb_1"_s,
                                 u"cb_2"_s,
                                 u"al_1"_s,
                                 u"al_2"_s,
                                 u"telepass_1"_s,
                                 u"telepass_2"_s,
                                 u"energia_nerox_1"_s,
                                 u"energia_nerox_2"_s,
                                 u"energia_nerox"_s,
                                 u"energia_altri_1"_s,
                                 u"energia_altri_2"_s,
                                 u"energia_altri"_s,
                                 u"ricontatti_1"_s,
                                 u"ricontatti_2"_s,
                                 u"ricontatti"_s}));
    const QJsonObject written = metrics.toMap();
    EXPECT_EQ(written.value(u"energia_nerox"_s).toInteger(), 6);
    EXPECT_EQ(written.value(u"ricontatti"_s).toInteger(), 3);
    EXPECT_FALSE(written.contains(u"calcio_1"_s));
    EXPECT_FALSE(written.contains(u"Energia_nerox"_s));
    // For the round trip to hold, the left-out calcio_1 must read as 0 and the repeated older keys
    // must not add to the current ones.
    EXPECT_EQ(TargetMetrics::fromMap(written), metrics);
}

// A quota on one threshold alone is enough: calcio2 and ricontatti1 belong to two categories and
// give 2.
TEST(TargetMetricsTest, CountsTheCategoriesWithAQuota)
{
    TargetMetrics metrics;
    metrics.calcio2 = 1;
    metrics.ricontatti1 = 4;
    EXPECT_EQ(metrics.activeMetricsCount(), 2);
    EXPECT_EQ(TargetMetrics().activeMetricsCount(), 0);
}

// The null replaces the base row's empty metrics object, and the quotas are then looked for beside
// it in the row.
TEST(TargetModelTest, ReadsQuotasFromTheTopLevelOfAnOlderRow)
{
    const TargetModel target = readRecord<TargetModel>(targetRow(R"({"metrics": null, "mnp_1": 5})"));
    EXPECT_EQ(target.metrics.mnp1, 5);
}

TEST(TargetModelTest, ReadsItsStoreAndStaffShares)
{
    const TargetModel target = readRecord<TargetModel>(targetRow(R"({
        "company_id": null,
        "stores": {"id": "s1", "name": "Centro", "company_id": "c1", "address": "Via Roma 1",
                   "zip_code": "00100", "city": "Roma", "province": "RM"},
        "individual_targets": [{"id": "i1", "target_id": "t1", "staff_id": "m1", "metrics": {"nip_1": 2},
                                "staff_members": {"id": "m1", "name": "Anna", "company_id": "c1", "is_active": false}}]
    })"));
    EXPECT_EQ(target.companyId, u""_s);
    ASSERT_TRUE(target.store.has_value());
    EXPECT_EQ(target.store->name, u"Centro"_s);
    ASSERT_EQ(target.individualTargets.size(), 1u);
    EXPECT_EQ(target.individualTargets[0].metrics.nip1, 2);
    ASSERT_TRUE(target.individualTargets[0].staff.has_value());
    EXPECT_FALSE(target.individualTargets[0].staff->isActive);
    EXPECT_EQ(target.startDay, QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    EXPECT_EQ(target.endDay, QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59)));
    // A value that is no array counts as no shares, whereas an array with a wrong element, such as
    // [1], throws.
    EXPECT_TRUE(readRecord<TargetModel>(targetRow(R"({"individual_targets": "none"})")).individualTargets.empty());
}

// A day that is null or missing is a type error; text that is present but is no date is a format
// error.
TEST(TargetModelTest, TellsAnUnreadableRowFromABadOne)
{
    EXPECT_THROW((void)readRecord<TargetModel>(targetRow(R"({"start_day": null})")), RecordTypeError);
    EXPECT_THROW((void)readRecord<TargetModel>(targetRow(R"({"individual_targets": [1]})")), RecordTypeError);
    EXPECT_THROW((void)readRecord<TargetModel>(targetRow(R"({"end_day": "fine mese"})")), RecordFormatError);
    QJsonObject withoutEnd = targetRow("{}");
    withoutEnd.remove(u"end_day"_s);
    EXPECT_THROW((void)readRecord<TargetModel>(withoutEnd), RecordTypeError);
}

TEST(TargetModelTest, WritesOnlyWhatItHolds)
{
    TargetModel target = TargetModel::empty(QDateTime(QDate(2025, 3, 18), QTime(10, 0)));
    target.storeId = u""_s;
    QJsonObject row = writeRecord(target);
    EXPECT_FALSE(row.contains(u"id"_s));
    EXPECT_FALSE(row.contains(u"store_id"_s));
    // value() gives undefined for an absent key and isNull() is false for that, so this also
    // proves that the key is written, with an explicit null.
    EXPECT_TRUE(row.value(u"description"_s).isNull());
    EXPECT_EQ(row.value(u"company_id"_s).toString(), u""_s);
    EXPECT_EQ(row.value(u"start_day"_s).toString(), u"2025-03-01T00:00:00.000"_s);
    EXPECT_EQ(row.value(u"end_day"_s).toString(), u"2025-03-31T23:59:59.000"_s);
    EXPECT_FALSE(row.contains(u"individual_targets"_s));
    EXPECT_FALSE(row.contains(u"created_at"_s));
    // A local time is written without a zone and a UTC time with a final Z, so the same clock
    // reading gives two different texts.
    target.startDay = QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(writeRecord(target).value(u"start_day"_s).toString(), u"2025-03-01T00:00:00.000Z"_s);

    IndividualTargetModel share{.id = u""_s, .targetId = u"t1"_s, .companyId = u"c1"_s, .staffId = u"m1"_s};
    row = writeRecord(share);
    EXPECT_FALSE(row.contains(u"id"_s));
    EXPECT_TRUE(row.value(u"description"_s).isNull());
    EXPECT_FALSE(row.contains(u"staff_members"_s));
    EXPECT_EQ(row.value(u"metrics"_s).toObject().value(u"mnp_1"_s).toInteger(), 0);
}

struct MonthCase
{
    QDate day;
    QDateTime start;
    QDateTime end;
};

class EmptyTargetMonthTest : public ::testing::TestWithParam<MonthCase>
{
    // As a member it lives from before the test body until after it.
    testing::RomeTime m_rome;
};

TEST_P(EmptyTargetMonthTest, CoversTheWholeLocalMonth)
{
    const TargetModel target = TargetModel::empty(QDateTime(GetParam().day, QTime(12, 0)));
    EXPECT_EQ(target.startDay, GetParam().start);
    EXPECT_EQ(target.endDay, GetParam().end);
    EXPECT_EQ(target.metrics, TargetMetrics());
    EXPECT_FALSE(target.id.has_value());
}

// The cases are a leap February seen from its first and last day, a December whose end must not
// slip into the next year, and 30 March 2025, when European clocks go forward, so that the month's
// start and end have different offsets.
INSTANTIATE_TEST_SUITE_P(Months, EmptyTargetMonthTest,
                         ::testing::Values(MonthCase{QDate(2028, 2, 1), QDateTime(QDate(2028, 2, 1), QTime(0, 0)),
                                                     QDateTime(QDate(2028, 2, 29), QTime(23, 59, 59))},
                                           MonthCase{QDate(2028, 2, 29), QDateTime(QDate(2028, 2, 1), QTime(0, 0)),
                                                     QDateTime(QDate(2028, 2, 29), QTime(23, 59, 59))},
                                           MonthCase{QDate(2025, 12, 10), QDateTime(QDate(2025, 12, 1), QTime(0, 0)),
                                                     QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))},
                                           MonthCase{QDate(2025, 3, 30), QDateTime(QDate(2025, 3, 1), QTime(0, 0)),
                                                     QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59))}));

} // namespace
} // namespace korvan

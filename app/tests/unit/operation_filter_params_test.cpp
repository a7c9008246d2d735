/*
 * Builds operation list filters from a link's query or from a target category, then checks which
 * fields they hold, whether they count as empty and how many the badge shows. Reading a query is
 * lenient: a value it can't use is dropped or falls back, and the other parameters still apply.
 * Display labels and names travel with the filters but don't narrow the list, so neither the empty
 * test nor the count takes them in. copyWith derives a changed filter from an existing one, with
 * flags for clearing because an absent value means keep.
 */
#include "features/operations/models/operation_filter_params.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A whole UUID of 36 characters; a test below cuts or wraps it to get ids that must be refused.
const QString kStore = u"5f0c6a0e-3b1d-4c7e-9a51-2d7f1e0b9c44"_s;

TEST(OperationFilterParamsTable, EmptyOnlyWhenNothingNarrowsTheList)
{
    EXPECT_TRUE(OperationFilterParams().isEmpty());
    EXPECT_TRUE(OperationFilterParams::fromQueryParams({}).isEmpty());
    EXPECT_TRUE(OperationFilterParams::fromQueryParams({{u"categoryLabel"_s, u"MNP"_s}}).isEmpty());
    EXPECT_TRUE(OperationFilterParams::fromQueryParams({{u"staffDisplayName"_s, u"Anna"_s}}).isEmpty());
    EXPECT_TRUE(OperationFilterParams::fromQueryParams({{u"subType"_s, u"   "_s}}).isEmpty());
    // Blank text is kept as given and just ignored when deciding emptiness, so a reader of subType
    // can still meet spaces.
    EXPECT_EQ(OperationFilterParams::fromQueryParams({{u"subType"_s, u"   "_s}}).subType, u"   "_s);
    EXPECT_TRUE(OperationFilterParams::fromQueryParams({{u"search"_s, u"  "_s}}).isEmpty());
    // One parameter at a time, so that each is shown to narrow the list without help from another.
    for (const auto &[key, value] : std::initializer_list<std::pair<QString, QString>>{{u"search"_s, u"rossi"_s},
                                                                                       {u"type"_s, u"mnp"_s},
                                                                                       {u"subType"_s, u"calcio"_s},
                                                                                       {u"categoryKey"_s, u"x"_s},
                                                                                       {u"staffId"_s, u"s"_s},
                                                                                       {u"storeId"_s, kStore}})
        EXPECT_TRUE(OperationFilterParams::fromQueryParams({{key, value}}).isNotEmpty()) << key.toStdString();
}

TEST(OperationFilterParamsTable, ReadsALinksQuery)
{
    const OperationFilterParams both = OperationFilterParams::fromQueryParams({{u"type"_s, u"mnp"_s},
                                                                               {u"detailType"_s, u"nip"_s},
                                                                               {u"search"_s, u"a"_s},
                                                                               {u"searchTerm"_s, u"b"_s},
                                                                               {u"startDate"_s, u"2026-12-01"_s},
                                                                               {u"endDate"_s, u"2026-12-31T18:30:00"_s},
                                                                               {u"storeId"_s, kStore}});
    // When both spellings are present, type wins over detailType and search over searchTerm.
    EXPECT_EQ(both.detailType, OperationType::mnp);
    EXPECT_EQ(both.searchTerm, u"a"_s);
    ASSERT_TRUE(both.dateRange);
    // A start date without a time begins at midnight, while a time in the text is kept.
    EXPECT_EQ(both.dateRange->start, QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    EXPECT_EQ(both.dateRange->end, QDateTime(QDate(2026, 12, 31), QTime(18, 30)));
    EXPECT_EQ(both.storeId, kStore);

    // The fallback depends on the key being present, not on its text being known: type boh gives
    // altro even though detailType holds the valid nip.
    const OperationFilterParams fallbacks = OperationFilterParams::fromQueryParams(
        {{u"detailType"_s, u"nip"_s}, {u"searchTerm"_s, u"b"_s}, {u"type"_s, u"boh"_s}});
    EXPECT_EQ(fallbacks.detailType, OperationType::altro) << "an unknown category reads as the catch-all";
    EXPECT_EQ(fallbacks.searchTerm, u"b"_s);
    EXPECT_EQ(OperationFilterParams::fromQueryParams({{u"detailType"_s, u"nip"_s}}).detailType, OperationType::nip);
}

TEST(OperationFilterParamsTable, DropsAHalfOrUnreadableRangeAndACraftedStore)
{
    const struct
    {
        // A range needs two readable ends: without an end date, or with one in day/month/year
        // form, the range is lost but not the rest of the query.
        QMap<QString, QString> query;
    } halves[] = {{{{u"startDate"_s, u"2026-12-01"_s}, {u"staffId"_s, u"s"_s}}},
                  {{{u"startDate"_s, u"2026-12-01"_s}, {u"endDate"_s, u"31/12/2026"_s}, {u"staffId"_s, u"s"_s}}}};
    for (const auto &c : halves) {
        const OperationFilterParams read = OperationFilterParams::fromQueryParams(c.query);
        EXPECT_FALSE(read.dateRange);
        EXPECT_EQ(read.staffId, u"s"_s);
    }
    // The store id must be exactly one bare UUID. Text after it, braces around it, a missing last
    // character or an empty value leave the filter without a store.
    for (const QString &crafted :
         {kStore + u",store_id.is.null"_s, u"x)"_s, u"{"_s + kStore + u"}"_s, kStore.left(35), u""_s})
        EXPECT_FALSE(OperationFilterParams::fromQueryParams({{u"storeId"_s, crafted}}).storeId)
            << crafted.toStdString();
}

TEST(OperationFilterParamsTable, TargetCategoriesGiveTheirLineFilters)
{
    const DateTimeRange month{QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(0, 0))};
    const struct
    {
        // Keys match in their exact case, so MNP gives no line type where mnp does. Calcio and
        // contenuti share the entertainment type and differ by sub-type; the two energia keys give
        // the same type, so categoryKey is what keeps them apart.
        QString key;
        std::optional<OperationType> type;
        std::optional<QString> subType;
    } cases[] = {
        {u"mnp"_s, OperationType::mnp, {}},
        {u"unica"_s, OperationType::unica, {}},
        {u"nip"_s, OperationType::nip, {}},
        {u"al"_s, OperationType::al, {}},
        {u"telepass"_s, OperationType::telepass, {}},
        {u"fin"_s, OperationType::fin, {}},
        {u"upselling"_s, OperationType::upselling, {}},
        {u"cb"_s, OperationType::cb, {}},
        {u"ricontatti"_s, OperationType::ricontatto, {}},
        {u"calcio"_s, OperationType::entertainment, u"calcio"_s},
        {u"contenuti"_s, OperationType::entertainment, {}},
        {u"business"_s, OperationType::business, {}},
        {u"energiaNerox"_s, OperationType::energy, {}},
        {u"energiaAltri"_s, OperationType::energy, {}},
        {u"MNP"_s, {}, {}},
        {u"altro"_s, {}, {}},
    };
    for (const auto &c : cases) {
        const OperationFilterParams params =
            OperationFilterParams::fromTargetCategory(c.key, u"Etichetta"_s, u"st1"_s, month, kStore, u"Anna"_s);
        EXPECT_EQ(params.detailType, c.type) << c.key.toStdString();
        EXPECT_EQ(params.subType, c.subType) << c.key.toStdString();
        // The key is kept even when it maps to no type, as with altro.
        EXPECT_EQ(params.categoryKey, c.key);
        EXPECT_EQ(params.categoryLabel, u"Etichetta"_s);
        EXPECT_EQ(params.dateRange, month);
        EXPECT_EQ(params.storeId, kStore);
        EXPECT_EQ(params.staffId, u"st1"_s);
        EXPECT_EQ(params.staffDisplayName, u"Anna"_s);
        EXPECT_FALSE(params.searchTerm);
        EXPECT_TRUE(params.isNotEmpty());
    }
    EXPECT_FALSE(OperationFilterParams::fromTargetCategory(u"mnp"_s, u"MNP"_s, {}, month, kStore).staffId);
}

TEST(OperationFilterParamsTable, TheBadgeCountsEachFilterInForce)
{
    const DateTimeRange month{QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(0, 0))};
    OperationFilterParams typed;
    // Of these four fields just the sub-type counts: the search is blank and the other two are
    // display texts.
    typed.subType = u"calcio"_s;
    typed.searchTerm = u"  "_s;
    typed.categoryLabel = u"Calcio"_s;
    typed.staffDisplayName = u"Anna"_s;
    const struct
    {
        const char *what;
        OperationFilterParams params;
        // The count isn't simply the number of fields set. The calcio filter holds a type, a
        // sub-type, a key, a range, a store and a staff id, six in all, yet counts 5.
        int count;
    } cases[] = {
        {"nothing", {}, 0},
        {"a sub-type without category, a blank search, display names", typed, 1},
        {"a target category with store and staff",
         OperationFilterParams::fromTargetCategory(u"calcio"_s, u"Calcio"_s, u"st1"_s, month, kStore), 5},
        {"a link's query",
         OperationFilterParams::fromQueryParams({{u"search"_s, u"x"_s}, {u"type"_s, u"al"_s}, {u"staffId"_s, u"s"_s}}),
         3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.params.activeFiltersCount(), c.count) << c.what;
}

TEST(OperationFilterParamsTable, CopyClearsByFlagAndKeepsWhatIsNotGiven)
{
    const DateTimeRange day{QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 1), QTime(0, 0))};
    const OperationFilterParams start =
        OperationFilterParams::fromTargetCategory(u"calcio"_s, u"Calcio"_s, u"st1"_s, day, kStore, u"Anna"_s);
    // A clear flag beats a value given in the same call, so st2 is ignored. Clearing the category
    // or the staff also takes its display text, but the sub-type stays until its own flag is set.
    const OperationFilterParams cleared =
        start.copyWith({.clearCategory = true, .clearStaff = true, .staffId = u"st2"_s});
    EXPECT_FALSE(cleared.categoryKey);
    EXPECT_FALSE(cleared.categoryLabel);
    EXPECT_FALSE(cleared.staffId);
    EXPECT_FALSE(cleared.staffDisplayName);
    EXPECT_EQ(cleared.storeId, kStore);
    EXPECT_EQ(cleared.subType, u"calcio"_s);

    // Without flags, fields that aren't named keep their old values.
    const OperationFilterParams kept = start.copyWith({.detailType = OperationType::fin});
    EXPECT_EQ(kept.detailType, OperationType::fin);
    EXPECT_EQ(kept.dateRange, day);
    EXPECT_EQ(kept.categoryKey, u"calcio"_s);
    EXPECT_EQ(kept.staffId, u"st1"_s);

    const OperationFilterParams emptied =
        start.copyWith({.clearDetailType = true, .clearRange = true, .clearSubType = true});
    EXPECT_FALSE(emptied.detailType);
    EXPECT_FALSE(emptied.dateRange);
    EXPECT_FALSE(emptied.subType);
}

} // namespace
} // namespace korvan

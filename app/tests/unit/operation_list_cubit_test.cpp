/*
 * Runs the operation list cubit against reads that the test answers by hand, so answers can come
 * late, in the wrong order or as failures. The page loader replaces the rows with one page, the
 * append loader adds to them, and an announced change reads again what is on screen. In each case
 * only the answer to the latest load may alter the state. A test starts a load, resolves or fails
 * it by its number, and waits with settle before it looks at the state.
 */
#include "features/operations/blocs/operation_list_cubit.h"

#include "holder_test_support.h"
#include "pending_answer.h"

#include "core/data/app_exception.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using korvan::testing::PendingAnswers;
using korvan::testing::settle;

const QString kStore = u"5f0c6a0e-3b1d-4c7e-9a51-2d7f1e0b9c44"_s;

// The arguments of one read. Its position in asked is also the number under which the read is
// answered, because both are filled by the same call.
struct Asked
{
    QString companyId;
    int pageSize = 0;
    int page = 0;
    std::optional<QString> storeId;
    OperationPageFilters filters;
};

// Ids run on from the given start, so equality shows which rows are present and in what order:
// rows(10, 50) holds op-50 to op-59.
QList<OperationModel> rows(int count, int from = 0)
{
    QList<OperationModel> list;
    for (int i = 0; i < count; ++i) {
        OperationModel operation;
        operation.id = u"op-%1"_s.arg(from + i);
        list.append(operation);
    }
    return list;
}

// The total is given apart from the row count, as a page normally holds only part of all the rows.
PaginatedOperations page(int count, qint64 total, int from = 0)
{
    return PaginatedOperations{rows(count, from), total};
}

class OperationListCubitTest : public ::testing::Test
{
protected:
    // The callbacks capture the fixture and read its members when called, so a test can change the
    // company after the cubit has been built.
    OperationListCubitTest()
    {
        cubit = std::make_unique<OperationListCubit>(OperationListCubit::Sources{
            .fetchPage =
                [this](QString askedCompany, int size, int number, std::optional<QString> store,
                       OperationPageFilters filters) {
                    // The arguments are recorded before the pending answer is handed out, so a
                    // test can inspect a read that is still open.
                    asked.push_back(Asked{askedCompany, size, number, store, filters});
                    return answers.next();
                },
            .companyId = [this] { return company; },
            .followChanges = [this](QObject *, std::function<void()> changed) { announce = std::move(changed); },
        });
    }

    // Starts a load and answers it at once.
    void loadAnswered(const std::function<QCoro::Task<>()> &start, PaginatedOperations reply)
    {
        (void)start();
        // Counting begins after the load has started, so the loading state published by the start
        // is not mistaken for the answer.
        int emitted = 0;
        const QMetaObject::Connection counting =
            QObject::connect(cubit.get(), &StateHolder::changed, [&emitted] { ++emitted; });
        // The newest read has the highest number, one less than the count of reads asked so far.
        answers.resolve(answers.asked() - 1, std::move(reply));
        EXPECT_TRUE(settle([&] { return emitted > 0; }));
        // The counting function refers to a local variable, so it must be disconnected before this
        // method returns.
        QObject::disconnect(counting);
    }

    PendingAnswers<PaginatedOperations> answers;
    std::vector<Asked> asked;
    std::optional<QString> company = u"company-1"_s;
    // The callback that the cubit handed to followChanges; calling it plays a change in the stored
    // operations.
    std::function<void()> announce;
    // Declared last and so destroyed first, while the members that its callbacks use still exist.
    std::unique_ptr<OperationListCubit> cubit;
};

TEST_F(OperationListCubitTest, PageLoaderShowsOnePageWithTheTotalAndKeepsRowsWhileLoading)
{
    (void)cubit->loadSpecificPageDesktop(1);
    EXPECT_EQ(cubit->state().status, ListStatus::loading);
    answers.resolve(0, page(25, 60));
    ASSERT_TRUE(settle([&] { return cubit->state().status == ListStatus::ready; }));
    EXPECT_EQ(cubit->state().operations.size(), 25);
    EXPECT_EQ(cubit->state().totalItems, 60);
    // 25 of 60 rows lie behind page 1, so more pages follow.
    EXPECT_FALSE(cubit->state().hasReachedMax);

    (void)cubit->loadSpecificPageDesktop(3);
    EXPECT_EQ(cubit->state().status, ListStatus::loading);
    EXPECT_EQ(cubit->state().operations.size(), 25) << "the rows on screen stay while the next page loads";
    // Page 3 starts after two pages of 25, at row 50, and its ten rows complete the total of 60;
    // this is why hasReachedMax turns true below.
    answers.resolve(1, page(10, 60, 50));
    ASSERT_TRUE(settle([&] { return cubit->state().status == ListStatus::ready; }));
    EXPECT_EQ(cubit->state().operations, rows(10, 50));
    EXPECT_EQ(cubit->state().currentPage, 3);
    EXPECT_TRUE(cubit->state().hasReachedMax);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].page, 3);
    EXPECT_EQ(asked[1].pageSize, 25);
    EXPECT_EQ(asked[1].companyId, u"company-1"_s);
}

// Two loads overlap twice. The later one is answered first each time, and then the earlier one
// comes in, once with rows and once with a failure; neither may change the state.
TEST_F(OperationListCubitTest, AnAnswerOrFailureOfASupersededLoadIsDropped)
{
    (void)cubit->loadSpecificPageDesktop(2);
    OperationFilterParams mnp;
    mnp.detailType = OperationType::mnp;
    (void)cubit->applyFilterParams(mnp);
    ASSERT_EQ(answers.asked(), 2);
    // New filters start again at page 1, whatever page was being loaded.
    EXPECT_EQ(asked[1].page, 1);
    // The rows start at op-100, so they cannot be confused with those of the first load.
    answers.resolve(1, page(3, 3, 100));
    ASSERT_TRUE(settle([&] { return cubit->state().status == ListStatus::ready; }));
    answers.resolve(0, page(25, 80));
    korvan::testing::letAnswersArrive();
    EXPECT_EQ(cubit->state().operations, rows(3, 100)) << "the page-2 answer came after the filter change";
    EXPECT_EQ(cubit->state().currentPage, 1);
    EXPECT_EQ(cubit->state().totalItems, 3);

    (void)cubit->loadSpecificPageDesktop(2);
    (void)cubit->refreshCurrentPage();
    // Number 3 is the refresh; number 2, the page load it replaced, is still open and fails
    // afterwards.
    answers.resolve(3, page(3, 3, 100));
    ASSERT_TRUE(settle([&] { return cubit->state().status == ListStatus::ready; }));
    answers.fail(2, std::make_exception_ptr(AppException(u"Errore nel recupero della pagina 2: rete"_s)));
    korvan::testing::letAnswersArrive();
    EXPECT_EQ(cubit->state().status, ListStatus::ready);
    // The text of the dropped failure must not show up either, not even beside a ready status.
    EXPECT_FALSE(cubit->state().errorMessage);
}

// A failed load reports its error but leaves the earlier page in place, so the reader keeps what
// was on screen.
TEST_F(OperationListCubitTest, AFailureKeepsRowsPageAndTotalAndNamesThePage)
{
    loadAnswered([&] { return cubit->loadSpecificPageDesktop(1); }, page(25, 40));
    (void)cubit->loadSpecificPageDesktop(2);
    answers.fail(1, std::make_exception_ptr(AppException(u"Errore nel recupero della pagina 2: rete"_s)));
    ASSERT_TRUE(settle([&] { return cubit->state().status == ListStatus::error; }));
    EXPECT_EQ(cubit->state().operations.size(), 25);
    // The page number moves only with a successful answer, so it stays at 1 although page 2 was
    // asked for.
    EXPECT_EQ(cubit->state().currentPage, 1);
    EXPECT_EQ(cubit->state().totalItems, 40);
    // The message of the exception reaches the state with the prefix "Exception: " in front.
    EXPECT_EQ(cubit->state().errorMessage, u"Exception: Errore nel recupero della pagina 2: rete"_s);

    // The company is looked up for each load, so removing it now affects the next one, which ends
    // in an error before any read.
    company.reset();
    (void)cubit->loadSpecificPageDesktop(1);
    ASSERT_TRUE(settle([&] { return cubit->state().status == ListStatus::error; }));
    EXPECT_EQ(answers.asked(), 2) << "without a company nothing is asked";
    EXPECT_TRUE(cubit->state().errorMessage->contains(u"Errore nel recupero della pagina 1"_s));
}

// The append loader ends only when a page has fewer rows than the page size; it does not compare
// with the total. Passing true starts over from page 1.
TEST_F(OperationListCubitTest, AppendLoaderGrowsTheListUntilAShortPage)
{
    loadAnswered([&] { return cubit->loadNextPageMobile(true); }, page(25, 50));
    (void)cubit->loadNextPageMobile();
    EXPECT_NE(cubit->state().status, ListStatus::loading) << "an append shows no loading state";
    EXPECT_EQ(asked.back().page, 2);
    answers.resolve(1, page(25, 50, 25));
    ASSERT_TRUE(settle([&] { return cubit->state().operations.size() == 50; }));
    EXPECT_EQ(cubit->state().operations, rows(50));
    EXPECT_FALSE(cubit->state().hasReachedMax) << "a full last page cannot tell it is the last";

    (void)cubit->loadNextPageMobile();
    // Zero rows are fewer than 25, so this empty page marks the end. It still counts as loaded,
    // and the current page becomes 3.
    answers.resolve(2, page(0, 50));
    ASSERT_TRUE(settle([&] { return cubit->state().hasReachedMax; }));
    EXPECT_EQ(cubit->state().operations.size(), 50);
    EXPECT_EQ(cubit->state().currentPage, 3);

    (void)cubit->loadNextPageMobile();
    EXPECT_EQ(answers.asked(), 3) << "nothing more is asked once the end was reached";

    // A refresh also lifts the end mark, since otherwise this load would ask nothing.
    loadAnswered([&] { return cubit->loadNextPageMobile(true); }, page(25, 50));
    EXPECT_EQ(cubit->state().operations, rows(25)) << "a refresh replaces the rows by page 1 once";
    EXPECT_EQ(cubit->state().currentPage, 1);
}

TEST_F(OperationListCubitTest, TwoQuickAppendsAppendThePageOnce)
{
    loadAnswered([&] { return cubit->loadNextPageMobile(true); }, page(25, 60));
    (void)cubit->loadNextPageMobile();
    (void)cubit->loadNextPageMobile();
    // Read 0 was the first page; reads 1 and 2 are the two appends. Both ask for page 2, because
    // the page number moves on only when an answer arrives.
    ASSERT_EQ(answers.asked(), 3);
    EXPECT_EQ(asked[1].page, 2);
    EXPECT_EQ(asked[2].page, 2);
    answers.resolve(2, page(25, 60, 25));
    ASSERT_TRUE(settle([&] { return cubit->state().operations.size() == 50; }));
    // The first append was replaced by the second, so its answer is dropped; adding it as well
    // would show page 2 twice, in 75 rows.
    answers.resolve(1, page(25, 60, 25));
    korvan::testing::letAnswersArrive();
    EXPECT_EQ(cubit->state().operations, rows(50));
}

// The narrow list grown by appends is read again from page 1, as many rows as it shows, so that a change leaves
// the reader on the rows they were reading; the next append goes on after them.
TEST_F(OperationListCubitTest, AChangeReadsTheGrownListAgainFromPageOne)
{
    loadAnswered([&] { return cubit->loadNextPageMobile(true); }, page(25, 80));
    loadAnswered([&] { return cubit->loadNextPageMobile(); }, page(25, 80, 25));
    loadAnswered([&] { return cubit->loadNextPageMobile(); }, page(25, 80, 50));
    ASSERT_EQ(cubit->state().operations.size(), 75);
    // Checks that the cubit has registered its callback, since calling an empty function would
    // throw.
    ASSERT_TRUE(announce);
    announce();
    EXPECT_EQ(asked.back().page, 1);
    // Three pages of 25 are on screen, so one read of 75 covers them.
    EXPECT_EQ(asked.back().pageSize, 75);
    EXPECT_EQ(cubit->state().operations.size(), 75) << "the rows stay on screen while they are read";
    // The answer starts at op-100, so equality below proves that the old rows were replaced and
    // not merely kept.
    answers.resolve(answers.asked() - 1, page(75, 81, 100));
    ASSERT_TRUE(settle([&] { return cubit->state().operations == rows(75, 100); }));
    // The page number is still the one the append loader had reached, 75 rows divided by 25,
    // although the read itself asked for page 1.
    EXPECT_EQ(cubit->state().currentPage, 3);
    EXPECT_EQ(cubit->state().totalItems, 81);
    EXPECT_FALSE(cubit->state().hasReachedMax);

    (void)cubit->loadNextPageMobile();
    // With page 3 kept as the current one, the next append asks for page 4 at the normal size,
    // which begins right after the 75 rows shown.
    EXPECT_EQ(asked.back().page, 4);
    EXPECT_EQ(asked.back().pageSize, 25);
}

// After the page loader, only the page on screen is read again, not everything before it.
TEST_F(OperationListCubitTest, AChangeReadsAPageChosenByNumberAlone)
{
    loadAnswered([&] { return cubit->loadSpecificPageDesktop(3); }, page(25, 75, 50));
    announce();
    EXPECT_EQ(asked.back().page, 3);
    EXPECT_EQ(asked.back().pageSize, 25);
    // One row fewer on the page and in the total, as if an operation had been deleted.
    answers.resolve(answers.asked() - 1, page(24, 74, 50));
    ASSERT_TRUE(settle([&] { return cubit->state().operations.size() == 24; }));
    EXPECT_EQ(cubit->state().currentPage, 3);
    EXPECT_EQ(cubit->state().totalItems, 74);
}

// A hosted backend answers at most 1,000 rows: a grown list of 1,100 is read again in two reads of 1,000, the
// second starting where the first ended, and keeps exactly its 1,100 rows.
TEST_F(OperationListCubitTest, AGrownListLongerThanOneAnswerIsReadAgainInFullReads)
{
    loadAnswered([&] { return cubit->loadNextPageMobile(true); }, page(25, 2000));
    // Together with the first load this makes 44 pages of 25, which is 1,100 rows; page 2 starts
    // at row 25, page 3 at row 50 and so on.
    for (int next = 2; next <= 44; ++next)
        loadAnswered([&] { return cubit->loadNextPageMobile(); }, page(25, 2000, (next - 1) * 25));
    ASSERT_EQ(cubit->state().operations.size(), 1100);
    announce();
    EXPECT_EQ(asked.back().page, 1);
    EXPECT_EQ(asked.back().pageSize, 1000);
    answers.resolve(answers.asked() - 1, page(1000, 2000));
    // The second read starts only after the first has been answered, so the test waits for it
    // before resolving it.
    ASSERT_TRUE(settle([&] { return asked.back().page == 2; }));
    EXPECT_EQ(asked.back().pageSize, 1000);
    // The two answers bring 2,000 rows, of which the last 900 lie beyond the grown list and are
    // cut off.
    answers.resolve(answers.asked() - 1, page(1000, 2000, 1000));
    ASSERT_TRUE(settle([&] { return cubit->state().status == ListStatus::ready; }));
    EXPECT_EQ(cubit->state().operations, rows(1100));
    // 1,100 rows are 44 pages of 25, so the next append goes on with page 45.
    EXPECT_EQ(cubit->state().currentPage, 44);
    EXPECT_FALSE(cubit->state().hasReachedMax);
}

TEST_F(OperationListCubitTest, FiltersTravelToTheReadButNotTheDisplayNames)
{
    const DateTimeRange december{QDateTime(QDate(2026, 12, 1), QTime(0, 0)),
                                 QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))};
    // The target category sets more than its own key: for calcio it also brings the type
    // entertainment and the sub-type calcio, as the checks on the read show.
    const OperationFilterParams target =
        OperationFilterParams::fromTargetCategory(u"calcio"_s, u"Calcio"_s, u"staff-9"_s, december, kStore, u"Anna"_s);
    (void)cubit->applyFilterParams(target);
    // The state can be turned back into the same parameters, display names included.
    EXPECT_EQ(cubit->state().toFilterParams(), target);
    EXPECT_EQ(cubit->state().activeFiltersCount(), 5) << "category, range, type, store and staff; not the sub-type";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].storeId, kStore);
    EXPECT_EQ(asked[0].filters.categoryKey, u"calcio"_s);
    EXPECT_EQ(asked[0].filters.detailType, OperationType::entertainment);
    EXPECT_EQ(asked[0].filters.subType, u"calcio"_s);
    EXPECT_EQ(asked[0].filters.staffId, u"staff-9"_s);
    EXPECT_EQ(asked[0].filters.dateRange, december);
    EXPECT_FALSE(asked[0].filters.onlyShowInDashboard);
}

// Each case starts from the same full set of filters, changes one part and looks at the state
// before any answer arrives. Clearing the category, for instance, leaves its type and the store in
// place.
TEST_F(OperationListCubitTest, UpdateFiltersClearsSingleFiltersAndNeverTheStore)
{
    const DateTimeRange december{QDateTime(QDate(2026, 12, 1), QTime(0, 0)),
                                 QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))};
    OperationFilterParams target =
        OperationFilterParams::fromTargetCategory(u"calcio"_s, u"Calcio"_s, u"staff-9"_s, december, kStore, u"Anna"_s);
    target.searchTerm = u"rossi"_s;
    // Names only the fields of an update that matter to the case; check then looks at the filters
    // that should have gone or stayed.
    const struct
    {
        const char *name;
        OperationListCubit::FilterUpdate update;
        std::function<void(const OperationListState &)> check;
    } cases[] = {
        {"text wins unless cleared",
         {.clearText = true, .text = u"bianchi"_s},
         [](const OperationListState &s) { EXPECT_FALSE(s.searchTerm); }},
        {"text as typed",
         {.text = u"bianchi"_s},
         [](const OperationListState &s) { EXPECT_EQ(s.searchTerm, u"bianchi"_s); }},
        {"empty text is no search", {.text = u""_s}, [](const OperationListState &s) { EXPECT_FALSE(s.searchTerm); }},
        {"category goes, store stays",
         {.clearCategory = true},
         [](const OperationListState &s) {
             EXPECT_FALSE(s.categoryKey);
             EXPECT_FALSE(s.categoryLabel);
             EXPECT_EQ(s.storeId, kStore);
             EXPECT_EQ(s.detailType, OperationType::entertainment);
         }},
        {"staff id and name",
         {.clearStaff = true},
         [](const OperationListState &s) {
             EXPECT_FALSE(s.staffId);
             EXPECT_FALSE(s.staffDisplayName);
         }},
        {"range", {.clearRange = true}, [](const OperationListState &s) { EXPECT_FALSE(s.dateRange); }},
        {"type and sub-type",
         {.clearDetailType = true, .clearSubType = true},
         [](const OperationListState &s) {
             EXPECT_FALSE(s.detailType);
             EXPECT_FALSE(s.subType);
             EXPECT_EQ(s.categoryKey, u"calcio"_s);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        (void)cubit->applyFilterParams(target);
        // Moves to page 2 first, so that the return to page 1 after the update can be seen. It
        // also replaces the read that the filters have just started.
        loadAnswered([&] { return cubit->loadSpecificPageDesktop(2); }, page(25, 60));
        const int before = answers.asked();
        (void)cubit->updateFilters(c.update);
        c.check(cubit->state());
        EXPECT_EQ(cubit->state().currentPage, 1);
        // An update that changes two filters at once still causes a single read.
        EXPECT_EQ(answers.asked(), before + 1);
        EXPECT_EQ(asked.back().page, 1);
        // Ends the open read, so that the next case does not begin with one under way.
        answers.resolve(answers.asked() - 1, page(1, 1));
        ASSERT_TRUE(settle([&] { return cubit->state().status == ListStatus::ready; }));
    }
}

// Two ways to drop the filters differ in what stays visible: applying empty parameters keeps the
// old rows until the answer comes, while clearing removes them at once.
TEST_F(OperationListCubitTest, ApplyingEmptyFiltersClearsEverythingButKeepsTheRowsUntilTheAnswer)
{
    OperationFilterParams filters;
    filters.storeId = kStore;
    filters.searchTerm = u"rossi"_s;
    (void)cubit->applyFilterParams(filters);
    answers.resolve(0, page(4, 4));
    ASSERT_TRUE(settle([&] { return cubit->state().status == ListStatus::ready; }));

    (void)cubit->applyFilterParams(OperationFilterParams());
    EXPECT_FALSE(cubit->state().hasActiveFilters());
    EXPECT_EQ(cubit->state().operations.size(), 4);
    // Empty parameters remove the store as well, which updating single filters does not do.
    EXPECT_FALSE(asked.back().storeId);

    (void)cubit->clearFilters();
    EXPECT_EQ(cubit->state().status, ListStatus::loading);
    EXPECT_TRUE(cubit->state().operations.isEmpty()) << "clearing starts again from the initial state";
}

// Forgetting must also cut off the load under way, or its rows would fill the emptied state again.
TEST_F(OperationListCubitTest, ForgettingDropsRowsFiltersAndTheLoadUnderWay)
{
    OperationFilterParams filters;
    filters.storeId = kStore;
    (void)cubit->applyFilterParams(filters);
    answers.resolve(0, page(4, 4));
    ASSERT_TRUE(settle([&] { return cubit->state().status == ListStatus::ready; }));
    (void)cubit->loadSpecificPageDesktop(1);
    cubit->forget();
    EXPECT_EQ(cubit->state(), OperationListState{});
    // Read 1 was still open when the cubit forgot its state; its answer has to be dropped.
    answers.resolve(1, page(4, 4));
    korvan::testing::letAnswersArrive();
    EXPECT_EQ(cubit->state(), OperationListState{}) << "the last company's answer arrives too late";
}

// Filters are passed to copyWith as functions so that two wishes can be told apart: no function
// keeps the filter, and a function that yields nothing empties it.
TEST(OperationListStateTable, CopyWithTakesFiltersAsFunctions)
{
    OperationListState state;
    state.subType = u"Luce"_s;
    state.staffId = u"s"_s;
    state.errorMessage = u"prima"_s;
    const OperationListState next = state.copyWith({.currentPage = 4,
                                                    .subType = [] { return std::optional<QString>(); },
                                                    .staffId = filterValue<QString>(u"t"_s)});
    EXPECT_FALSE(next.subType) << "a function yielding nothing empties the filter";
    EXPECT_EQ(next.staffId, u"t"_s);
    EXPECT_EQ(next.errorMessage, u"prima"_s) << "an error text stays until a fresh state";
    EXPECT_EQ(next.currentPage, 4);
    EXPECT_EQ(state.copyWith({}), state) << "no function keeps every filter";

    // A sub-type counts as a filter only while no category is set, and display names add nothing:
    // category, sub-type and both names together still count as one.
    OperationListState lone;
    lone.subType = u"Luce"_s;
    EXPECT_EQ(lone.activeFiltersCount(), 1);
    lone.categoryKey = u"energiaAltri"_s;
    EXPECT_EQ(lone.activeFiltersCount(), 1) << "a category brings its own sub-type";
    lone.categoryLabel = u"Energia"_s;
    lone.staffDisplayName = u"Anna"_s;
    EXPECT_EQ(lone.activeFiltersCount(), 1);
    OperationListState blank;
    // A search made only of spaces does not count as an active filter.
    blank.searchTerm = u"   "_s;
    EXPECT_FALSE(blank.hasActiveFilters());
}

} // namespace
} // namespace korvan

/*
 * Checks how ListCubit turns requests and change events into the state a screen reads. Most tests
 * start a load, reload, page change or context change, which leaves an unanswered request in a
 * PendingAnswers, then resolve or fail that request by its index and compare the holder's state.
 * Indices count requests in the order the loader was called, from 0, so a test can answer a later
 * request before an earlier one. A resolved answer reaches the holder asynchronously: settle waits
 * for a condition, while letAnswersArrive serves where the expected outcome is that nothing
 * changes.
 */
#include "core/blocs/list_cubit.h"

#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::PendingAnswers;
using testing::Row;
using testing::row;
using testing::settle;
using Rows = std::vector<Row>;

// The members depend on their order: the loader draws on answers and the recorder observes holder,
// so each is built after what it uses and destroyed before it.
struct ListCubitFixture : ::testing::Test
{
    PendingAnswers<Rows> answers;
    ListCubit<Row> holder{[this] { return answers.next(); }};
    testing::StateRecorder<ListCubit<Row>> recorder{holder};

    // Brings the holder to ready, as the starting point of a test. It answers the newest request,
    // so on a fresh fixture it uses up index 0 and the test's next request is number 1. A failed
    // ASSERT here leaves this helper, not the calling test.
    void loadWith(Rows rows)
    {
        (void)holder.load();
        answers.resolve(answers.asked() - 1, std::move(rows));
        ASSERT_TRUE(settle([this] { return holder.state().status == ListStatus::ready; }));
    }
};

TEST_F(ListCubitFixture, ALoadShowsLoadingThenTheRows)
{
    (void)holder.load();
    EXPECT_EQ(holder.state().status, ListStatus::loading);
    answers.resolve(0, {row("a", "Alfa"), row("b", "Beta")});
    ASSERT_TRUE(settle([this] { return holder.state().status == ListStatus::ready; }));
    EXPECT_EQ(holder.state().rows, (Rows{row("a", "Alfa"), row("b", "Beta")}));
    // Exactly two recorded states: one more emission between the loading state and the rows would
    // fail here.
    ASSERT_EQ(recorder.states().size(), 2u);
    EXPECT_EQ(recorder.states()[0].status, ListStatus::loading);
}

TEST_F(ListCubitFixture, ClearingForgetsTheRowsAndDropsTheAnswerStillOnItsWay)
{
    loadWith({row("a", "Alfa")});
    holder.select(u"a"_s);
    (void)holder.reload();
    // The reload is still unanswered at this point. Comparing with a default state covers the
    // selection and the status as well as the rows.
    holder.clear();
    EXPECT_EQ(holder.state(), ListState<Row>{});
    // Index 1 is the reload's request, since loadWith answered request 0. Without the drop, Beta
    // would fill the cleared list.
    answers.resolve(1, {row("b", "Beta")});
    testing::letAnswersArrive();
    EXPECT_EQ(holder.state(), ListState<Row>{});
}

TEST_F(ListCubitFixture, AnOlderAnswerNeverOverwritesANewerOneInEitherOrder)
{
    for (const bool newerFirst : {true, false}) {
        SCOPED_TRACE(newerFirst ? "newer answer first" : "older answer first");
        // Both passes share one holder and its answers, so the index is read before asking: the
        // first pass uses 0 and 1, the second 2 and 3.
        const int older = answers.asked();
        (void)holder.load();
        (void)holder.reload();
        const int newer = older + 1;
        if (newerFirst) {
            answers.resolve(newer, {row("n", "Nuovo")});
            // Waiting for ready here makes sure the newer answer was applied before the older one
            // is released.
            ASSERT_TRUE(settle([this] { return holder.state().status == ListStatus::ready; }));
            answers.resolve(older, {row("o", "Vecchio")});
        } else {
            answers.resolve(older, {row("o", "Vecchio")});
            answers.resolve(newer, {row("n", "Nuovo")});
        }
        testing::letAnswersArrive(); // the stale answer has every chance to arrive
        EXPECT_EQ(holder.state().rows, Rows{row("n", "Nuovo")});
        EXPECT_EQ(holder.state().status, ListStatus::ready);
    }
}

TEST_F(ListCubitFixture, AStaleFailureIsDroppedToo)
{
    (void)holder.load();
    (void)holder.load();
    // Request 1 succeeds before request 0 fails. If the late failure were applied, it would turn a
    // ready list into an error with a text.
    answers.resolve(1, {row("a", "Alfa")});
    answers.fail(0, std::make_exception_ptr(AppException(u"Errore caricamento"_s)));
    testing::letAnswersArrive();
    EXPECT_EQ(holder.state().status, ListStatus::ready);
    EXPECT_TRUE(holder.state().error.isEmpty());
}

TEST_F(ListCubitFixture, ASilentReloadKeepsTheRowsOnScreenWhileItWaits)
{
    loadWith({row("a", "Alfa")});
    const size_t before = recorder.states().size();
    (void)holder.reload();
    EXPECT_EQ(recorder.states().size(), before); // no loading state, no flash
    answers.resolve(1, {row("a", "Alfa"), row("b", "Beta")});
    ASSERT_TRUE(settle([this] { return holder.state().rows.size() == 2; }));
    // Looks at every state emitted since the reload began, so a brief loading state would be
    // caught even though the list ends up ready.
    for (size_t i = before; i < recorder.states().size(); ++i)
        EXPECT_NE(recorder.states()[i].status, ListStatus::loading);
}

TEST_F(ListCubitFixture, AFailedLoadShowsTheProgramsTextAndKeepsTheRows)
{
    loadWith({row("a", "Alfa")});
    (void)holder.load();
    answers.fail(1, std::make_exception_ptr(AppException(u"Errore nel caricamento dei fornitori"_s)));
    ASSERT_TRUE(settle([this] { return holder.state().status == ListStatus::error; }));
    // The state's text carries an "Exception: " prefix in front of the message given to
    // AppException.
    EXPECT_EQ(holder.state().error, u"Exception: Errore nel caricamento dei fornitori"_s);
    EXPECT_EQ(holder.state().rows, Rows{row("a", "Alfa")});

    (void)holder.reload();
    // A good answer to a silent reload is enough to leave the error state and empty its text.
    answers.resolve(2, {row("a", "Alfa")});
    ASSERT_TRUE(settle([this] { return holder.state().status == ListStatus::ready; }));
    EXPECT_TRUE(holder.state().error.isEmpty());
}

TEST_F(ListCubitFixture, TheSelectionIsKeptByIdWhileItsRowIsThere)
{
    loadWith({row("a", "Alfa"), row("b", "Beta")});
    holder.select(u"b"_s);
    ASSERT_NE(holder.state().selected(), nullptr);
    EXPECT_EQ(holder.state().selected()->name, u"Beta"_s);

    (void)holder.reload();
    answers.resolve(1, {row("c", "Gamma"), row("b", "Beta 2")});
    // The size is 2 both before and after the reload, so it can't tell when the answer arrived;
    // the first row changing from a to c does.
    ASSERT_TRUE(settle([this] { return holder.state().rows.size() == 2 && holder.state().rows[0].id == u"c"_s; }));
    EXPECT_EQ(holder.state().selectedId, u"b"_s);
    // The selection is held as an id and looked up in the current rows, so it yields the reloaded
    // Beta 2 although the row came back with another name.
    EXPECT_EQ(holder.state().selected()->name, u"Beta 2"_s);

    // Removing the selected row clears the selection, and selecting an id that no row has leaves
    // it empty.
    holder.applyChange(RowChange<Row>::removed(u"b"_s));
    EXPECT_EQ(holder.state().selectedId, std::nullopt);
    holder.select(u"missing"_s);
    EXPECT_EQ(holder.state().selectedId, std::nullopt);
}

// Each case gets its own holder loaded with Gamma and Alfa, then applies one change. The id
// decides between replacing and inserting, whatever the event's kind says; the comparator decides
// the place. Renaming a from Alfa to Zeta, for example, moves it behind Gamma.
TEST(ListCubitMergeTest, AChangeStreamEventIsMergedByIdAndInOrder)
{
    struct Case
    {
        const char *name;
        RowChange<Row> change;
        Rows expected;
    };
    const auto byName = [](const Row &left, const Row &right) { return left.name < right.name; };
    const std::vector<Case> cases{
        {"insert lands in its place",
         RowChange<Row>::upserted(RowChangeKind::insert, row("b", "Beta")),
         {row("a", "Alfa"), row("b", "Beta"), row("c", "Gamma")}},
        {"update replaces and re-sorts",
         RowChange<Row>::upserted(RowChangeKind::update, row("a", "Zeta")),
         {row("c", "Gamma"), row("a", "Zeta")}},
        {"update of an unknown row inserts it",
         RowChange<Row>::upserted(RowChangeKind::update, row("d", "Delta")),
         {row("a", "Alfa"), row("d", "Delta"), row("c", "Gamma")}},
        {"insert of a known row replaces it",
         RowChange<Row>::upserted(RowChangeKind::insert, row("c", "Gamma 2")),
         {row("a", "Alfa"), row("c", "Gamma 2")}},
        {"remove drops the row", RowChange<Row>::removed(u"a"_s), {row("c", "Gamma")}},
        {"remove of an unknown id changes nothing",
         RowChange<Row>::removed(u"x"_s),
         {row("a", "Alfa"), row("c", "Gamma")}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ListCubit<Row> holder(
            []() -> QCoro::Task<Rows> {
                // The rows arrive out of name order. The case that removes an unknown id still
                // expects Alfa first, so the order can't come from the change's own row.
                co_return Rows{row("c", "Gamma"), row("a", "Alfa")};
            },
            byName);
        (void)holder.load();
        ASSERT_TRUE(settle([&] { return holder.state().status == ListStatus::ready; }));
        holder.applyChange(test.change);
        EXPECT_EQ(holder.state().rows, test.expected);
    }
}

TEST(ListCubitCloseTest, AClosedHolderIgnoresTheAnswerOfItsLoad)
{
    PendingAnswers<Rows> answers;
    ListCubit<Row> holder([&] { return answers.next(); });
    (void)holder.load();
    // Closed while request 0 is pending: the answer resolved afterwards must leave the rows empty.
    holder.close();
    answers.resolve(0, {row("a", "Alfa")});
    testing::letAnswersArrive();
    EXPECT_TRUE(holder.state().rows.empty());
}

// A list of one store's rows, a page at a time: what the reader was asked for, answered by hand.
struct PagedListFixture : ::testing::Test
{
    using Holder = ListCubit<Row, QString>;
    PendingAnswers<ListAnswer<Row>> answers;
    std::vector<ListQuery<QString>> asked;
    // The query is recorded in the same call that takes the next answer, so asked[i] is the query
    // that answers.resolve(i, ...) replies to.
    Holder holder{[this](ListQuery<QString> query) {
                      asked.push_back(query);
                      return answers.next();
                  },
                  ListOptions{.pageSize = 20}};

    // An empty total stands for an answer that brought no count.
    void answer(int index, Rows rows, std::optional<int> total)
    {
        answers.resolve(index, ListAnswer<Row>{.rows = std::move(rows), .total = total});
        ASSERT_TRUE(settle([this] { return holder.state().status == ListStatus::ready; }));
    }
};

// showPage takes a row offset, not a page number: with pages of 20, offset 20 is the second page.
// Unlike reload, it shows the loading state. The offset -5 is raised to 0, and an answer without a
// total replaces the earlier 41 with none.
TEST_F(PagedListFixture, EachPageIsAskedWithItsOffsetAndShowsTheCountedTotal)
{
    EXPECT_EQ(holder.state().page, (ListPage{.offset = 0, .size = 20, .total = std::nullopt}));
    (void)holder.load();
    answer(0, {row("a", "Alfa")}, 41);
    EXPECT_EQ(holder.state().page, (ListPage{.offset = 0, .size = 20, .total = 41}));

    (void)holder.showPage(20);
    EXPECT_EQ(holder.state().status, ListStatus::loading);
    answer(1, {row("b", "Beta")}, 41);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].page->offset, 20);
    EXPECT_EQ(asked[1].page->size, 20);
    EXPECT_EQ(holder.state().rows, Rows{row("b", "Beta")});
    EXPECT_EQ(holder.state().page->offset, 20);

    (void)holder.showPage(-5);
    answer(2, {}, std::nullopt);
    EXPECT_EQ(asked[2].page->offset, 0);
    EXPECT_EQ(holder.state().page, (ListPage{.offset = 0, .size = 20, .total = std::nullopt}));
}

// Starts at offset 40, so the 0 asked for after the context change shows that the offset was
// reset. Setting the same context again leaves two queries in all and the list ready.
TEST_F(PagedListFixture, ANewContextIsReadFromTheFirstPageAndTheSameOneAgainAsksNothing)
{
    (void)holder.showPage(40);
    answer(0, {row("a", "Alfa")}, 60);
    (void)holder.setContext(u"negozio-1"_s);
    EXPECT_EQ(holder.state().context, u"negozio-1"_s);
    EXPECT_EQ(holder.state().status, ListStatus::loading);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].context, u"negozio-1"_s);
    EXPECT_EQ(asked[1].page->offset, 0);
    answer(1, {row("b", "Beta")}, 1);

    (void)holder.setContext(u"negozio-1"_s);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(holder.state().status, ListStatus::ready);
}

// The answer for a store the user has already left never replaces the rows of the store chosen after it.
TEST_F(PagedListFixture, TheAnswerForAnEarlierContextIsDropped)
{
    (void)holder.setContext(u"negozio-1"_s);
    (void)holder.setContext(u"negozio-2"_s);
    // The second store's answer comes first; the first store's answer, request 0, arrives when its
    // context is no longer the current one.
    answer(1, {row("b", "Beta")}, 1);
    answers.resolve(0, ListAnswer<Row>{.rows = Rows{row("a", "Alfa")}, .total = 1});
    testing::letAnswersArrive();
    EXPECT_EQ(holder.state().context, u"negozio-2"_s);
    EXPECT_EQ(holder.state().rows, Rows{row("b", "Beta")});
}

TEST(ListCubitWholeTest, AListReadWholeHasNoPagesAndAListWithoutALoaderAsksNothing)
{
    int asked = 0;
    ListCubit<Row> whole([&]() {
        return testing::atOnce([&]() -> Rows {
            ++asked;
            return Rows{row("a", "Alfa")};
        });
    });
    (void)whole.showPage(20);
    // Without a page size, showPage asks for nothing and the state has no page.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(whole.state().page, std::nullopt);

    ListCubit<Row> nothingToRead(ListCubit<Row>::Loader{});
    // Without a loader, load and reload return before starting a new generation, and the status
    // stays loading.
    const quint64 before = nothingToRead.generation();
    (void)nothingToRead.load();
    (void)nothingToRead.reload();
    EXPECT_EQ(nothingToRead.state().status, ListStatus::loading);
    EXPECT_EQ(nothingToRead.generation(), before);
}

// Lists whose screen shows the failure's text only in the error state may keep it; the others forget it.
TEST(ListCubitErrorTextTest, LoadingAndAGoodAnswerForgetTheLastFailureUnlessTheListKeepsIt)
{
    for (const bool keeps : {false, true}) {
        SCOPED_TRACE(keeps ? "keeps the text" : "forgets the text");
        PendingAnswers<ListAnswer<Row>> answers;
        ListCubit<Row> holder([&](ListQuery<std::monostate>) { return answers.next(); },
                              ListOptions{.keepsLastError = keeps});
        (void)holder.load();
        answers.fail(0, std::make_exception_ptr(AppException(u"giù"_s)));
        ASSERT_TRUE(settle([&] { return holder.state().status == ListStatus::error; }));
        (void)holder.load();
        // Checked while request 1 is still pending: starting the load already empties the text,
        // unless keepsLastError is set. In that case the text also outlasts the good answer below.
        EXPECT_EQ(holder.state().error.isEmpty(), !keeps);
        answers.resolve(1, ListAnswer<Row>{.rows = Rows{row("a", "Alfa")}});
        ASSERT_TRUE(settle([&] { return holder.state().status == ListStatus::ready; }));
        EXPECT_EQ(holder.state().error.isEmpty(), !keeps);
    }
}

// What the screen shows beside the rows, read with them: a good answer brings it, a failure keeps it.
struct Tally
{
    // The state exposes this field as its own member: the test below reads it as
    // holder.state().counted.
    int counted = 0;
    bool operator==(const Tally &) const = default;
};

TEST(ListCubitExtrasTest, TheExtrasReadWithTheRowsStayThroughAFailureAndAnAnswerWithoutThem)
{
    using Holder = ListCubit<Row, std::monostate, Tally>;
    PendingAnswers<Holder::Answer> answers;
    Holder holder([&](ListQuery<std::monostate>) { return answers.next(); }, ListOptions{});
    (void)holder.load();
    answers.resolve(0, Holder::Answer{.rows = Rows{row("a", "Alfa")}, .extras = Tally{.counted = 7}});
    ASSERT_TRUE(settle([&] { return holder.state().status == ListStatus::ready; }));
    EXPECT_EQ(holder.state().counted, 7);
    (void)holder.load();
    answers.fail(1, std::make_exception_ptr(AppException(u"giù"_s)));
    ASSERT_TRUE(settle([&] { return holder.state().status == ListStatus::error; }));
    EXPECT_EQ(holder.state().counted, 7);
    (void)holder.load();
    // This answer leaves out its extras. The rows are replaced by an empty list, yet counted stays
    // 7 and does not fall back to its default 0.
    answers.resolve(2, Holder::Answer{.rows = Rows{}});
    ASSERT_TRUE(settle([&] { return holder.state().status == ListStatus::ready; }));
    EXPECT_EQ(holder.state().counted, 7);
    EXPECT_TRUE(holder.state().rows.empty());
}

} // namespace
} // namespace korvan

/*
 * Takes the form holder through edits, saves, opens and resets and checks the state it shows after
 * each step. The form stores and reads through functions given at construction; most tests back
 * these with PendingAnswers, so the test decides when and in which order answers arrive and can
 * edit or reset in between. A started save or open writes its result into a shared optional that
 * stays empty until the coroutine ends, and settle() runs the event loop until it is filled. Later
 * tests cover normalising edits, a form without a saver, the held form and closing.
 */
#include "core/blocs/form_cubit.h"
#include "core/blocs/held_form.h"

#include "holder_test_support.h"
#include "pending_answer.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::PendingAnswers;
using testing::Row;
using testing::row;
using testing::settle;

// The order of the members matters: the saver uses answers and sent, and the recorder connects to
// the holder, so each is declared after what it needs.
struct FormCubitFixture : ::testing::Test
{
    PendingAnswers<Row> answers;
    std::vector<Row> sent;
    FormCubit<Row> holder{[this](Row record) {
        // Keeps what was sent apart from what is answered, so a test can check both.
        sent.push_back(record);
        return answers.next();
    }};
    testing::StateRecorder<FormCubit<Row>> recorder{holder};

    // Starts a save and remembers its answer.
    std::shared_ptr<std::optional<bool>> startSave()
    {
        // Empty while the save runs, then its result. It is shared because the coroutine still
        // writes to it after this method has returned.
        auto outcome = std::make_shared<std::optional<bool>>();
        // The lambda captures nothing on purpose: parameters live in the coroutine's frame, while
        // captures would be gone with the temporary lambda once the coroutine is suspended. The
        // task is not awaited; a QCoro task starts at once and runs on by itself.
        [](FormCubit<Row> &form, std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<> {
            *into = co_await form.save();
        }(holder, outcome);
        return outcome;
    }
};

TEST_F(FormCubitFixture, EditsMakeTheFormDirtyUntilTheyMatchTheLoadedRecordAgain)
{
    // The record given here becomes the one that dirty() compares with.
    holder.reset(row("a", "Alfa"));
    EXPECT_FALSE(holder.state().dirty());
    holder.set(&Row::name, u"Alfa 2"_s);
    EXPECT_TRUE(holder.state().dirty());
    // The note is set and cleared, then the name goes back to Alfa. Dirty is therefore a
    // comparison of the records, not a mark left by the first edit.
    holder.set(&Row::note, u"nota"_s);
    holder.set(&Row::note, std::nullopt);
    holder.set(&Row::name, u"Alfa"_s);
    EXPECT_FALSE(holder.state().dirty());
    EXPECT_EQ(holder.state().status, FormStatus::editing);
}

TEST_F(FormCubitFixture, ASaveStoresTheRecordAndAnswersTrue)
{
    holder.set(&Row::name, u"Nuovo"_s);
    const auto outcome = startSave();
    EXPECT_EQ(holder.state().status, FormStatus::saving);
    answers.resolve(0, row("new-id", "Nuovo"));
    // An assertion, because after a timeout the optional would still be empty and the next line
    // would dereference it.
    ASSERT_TRUE(settle([&] { return outcome->has_value(); }));
    EXPECT_TRUE(**outcome);
    EXPECT_EQ(holder.state().status, FormStatus::saved);
    EXPECT_EQ(holder.state().value.id, u"new-id"_s); // the stored record, with the id the backend gave
    EXPECT_FALSE(holder.state().dirty());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, std::nullopt);
    std::vector<FormStatus> statuses;
    for (const auto &state : recorder.states())
        statuses.push_back(state.status);
    // One state each from the edit, the start of the save and its answer; an extra emission in
    // between would fail here too.
    EXPECT_EQ(statuses, (std::vector{FormStatus::editing, FormStatus::saving, FormStatus::saved}));
}

TEST_F(FormCubitFixture, ASecondSaveWhileOneRunsIsIgnored)
{
    holder.set(&Row::name, u"Nuovo"_s);
    const auto first = startSave();
    const auto second = startSave();
    // The refused save ends at once with false, so its result is there without running the event
    // loop, and the saver has been asked only once.
    ASSERT_TRUE(second->has_value());
    EXPECT_FALSE(**second);
    EXPECT_EQ(answers.asked(), 1);
    answers.resolve(0, row("n", "Nuovo"));
    ASSERT_TRUE(settle([&] { return first->has_value(); }));
    EXPECT_TRUE(**first);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(FormCubitFixture, AFailedSaveShowsTheErrorAndKeepsWhatWasTyped)
{
    holder.reset(row("a", "Alfa"));
    holder.set(&Row::name, u"Alfa modificata"_s);
    const auto outcome = startSave();
    answers.fail(0, std::make_exception_ptr(AppException(u"Errore salvataggio fornitore"_s)));
    ASSERT_TRUE(settle([&] { return outcome->has_value(); }));
    EXPECT_FALSE(**outcome);
    EXPECT_EQ(holder.state().status, FormStatus::error);
    // The text shown has "Exception: " in front of the message the exception was made with.
    EXPECT_EQ(holder.state().error, u"Exception: Errore salvataggio fornitore"_s);
    EXPECT_EQ(holder.state().value.name, u"Alfa modificata"_s);
    // A failed save must leave the loaded record at Alfa; were it moved to what was typed, the
    // unsaved change would look stored.
    EXPECT_TRUE(holder.state().dirty());

    holder.set(&Row::name, u"Alfa modificata."_s); // typing again leaves the error behind
    EXPECT_EQ(holder.state().status, FormStatus::editing);
    EXPECT_TRUE(holder.state().error.isEmpty());
}

TEST_F(FormCubitFixture, WhatIsTypedDuringASaveIsKeptAndStaysDirty)
{
    holder.reset(row("a", "Alfa"));
    holder.set(&Row::name, u"Beta"_s);
    const auto outcome = startSave();
    holder.set(&Row::name, u"Gamma"_s);
    EXPECT_EQ(holder.state().status, FormStatus::saving);
    holder.reset(row("z", "Altro")); // no start-over in the middle of a save
    answers.resolve(0, row("a", "Beta"));
    ASSERT_TRUE(settle([&] { return outcome->has_value(); }));
    // The save itself succeeded, so it answers true and Beta becomes the loaded record. The field
    // already holds Gamma, which the answer must not overwrite; as the two differ, the form
    // returns to editing instead of showing saved.
    EXPECT_TRUE(**outcome);
    EXPECT_EQ(holder.state().value.name, u"Gamma"_s);
    EXPECT_EQ(holder.state().loaded.name, u"Beta"_s);
    EXPECT_TRUE(holder.state().dirty());
    EXPECT_EQ(holder.state().status, FormStatus::editing);
}

// A form opened on a stored record by its id: the read's answers are held until the test gives them.
struct OpenedFormFixture : ::testing::Test
{
    // Reads and saves have separate queues, so each numbers its requests from 0 and a test can
    // tell that no save was asked for.
    PendingAnswers<Row> reads;
    PendingAnswers<Row> saves;
    std::vector<QString> askedIds;
    FormCubit<Row> holder{[this](Row) { return saves.next(); },
                          [this](QString id) {
                              askedIds.push_back(id);
                              return reads.next();
                          },
                          row("", "Iniziale")};

    std::shared_ptr<std::optional<bool>> startOpen(const QString &id)
    {
        auto outcome = std::make_shared<std::optional<bool>>();
        // The id is a parameter by value, so the coroutine keeps its own copy after startOpen has
        // returned.
        [](FormCubit<Row> &form, QString read, std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<> {
            *into = co_await form.open(std::move(read));
        }(holder, id, outcome);
        return outcome;
    }
};

TEST_F(OpenedFormFixture, AnOpenShowsLoadingThenTheStoredRecordCleanOrKeepsTheRecordAndTellsWhy)
{
    const auto opened = startOpen(u"7"_s);
    EXPECT_EQ(holder.state().status, FormStatus::loading);
    EXPECT_EQ(askedIds, std::vector{u"7"_s});
    reads.resolve(0, row("7", "Stored"));
    ASSERT_TRUE(settle([&] { return opened->has_value(); }));
    EXPECT_TRUE(**opened);
    EXPECT_EQ(holder.state().status, FormStatus::editing);
    EXPECT_EQ(holder.state().value.name, u"Stored"_s);
    EXPECT_FALSE(holder.state().dirty());

    const auto failed = startOpen(u"404"_s);
    // Index 1, since this is the second read asked of the same queue.
    reads.fail(1, std::make_exception_ptr(AppException(u"Cliente non trovato"_s)));
    ASSERT_TRUE(settle([&] { return failed->has_value(); }));
    EXPECT_FALSE(**failed);
    EXPECT_EQ(holder.state().status, FormStatus::loadFailed);
    EXPECT_TRUE(holder.state().error.contains(u"Cliente non trovato"_s));
    EXPECT_EQ(holder.state().value.name, u"Stored"_s) << "the form stays on the record it had";
    holder.set(&Row::name, u"Nuovo"_s);
    EXPECT_EQ(holder.state().status, FormStatus::editing) << "typing leaves the failure behind";
    EXPECT_TRUE(holder.state().error.isEmpty());
}

// Whichever order the answers come in, the form ends on the newest open's record (or on a reset's).
TEST_F(OpenedFormFixture, OnlyTheNewestOpenOrResetCounts)
{
    // In the first two cases the second open wins whichever answer comes first; in the third the
    // reset beats both.
    const struct
    {
        const char *name;
        bool resetAfter;
        bool firstAnswersFirst;
        QString expected;
    } cases[] = {
        {"older answer last", false, false, u"Secondo"_s},
        {"older answer first", false, true, u"Secondo"_s},
        {"a reset after both", true, true, u"Azzerato"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new queue and form for each case, so the two opens are requests 0 and 1 every time.
        PendingAnswers<Row> answers;
        FormCubit<Row> form([](Row record) -> QCoro::Task<Row> { co_return record; },
                            [&answers](QString) { return answers.next(); });
        auto first = std::make_shared<std::optional<bool>>();
        auto second = std::make_shared<std::optional<bool>>();
        const auto open = [](FormCubit<Row> &f, std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<> {
            *into = co_await f.open(u"x"_s);
        };
        // Both reads are under way before either is answered, which makes the first open outdated
        // from here on.
        open(form, first);
        open(form, second);
        if (c.resetAfter)
            form.reset(row("z", "Azzerato"));
        // The order in which the requests are answered: {0, 1} when the first answers first,
        // otherwise {1, 0}. With {1, 0} Secondo is shown already when Primo arrives late, and
        // Primo must be dropped.
        const int order[2] = {c.firstAnswersFirst ? 0 : 1, c.firstAnswersFirst ? 1 : 0};
        for (int index : order)
            answers.resolve(index, index == 0 ? row("1", "Primo") : row("2", "Secondo"));
        ASSERT_TRUE(settle([&] { return first->has_value() && second->has_value(); }));
        // An outdated open answers false even though its read succeeded. The second is true only
        // if no reset came after it.
        EXPECT_FALSE(**first);
        EXPECT_EQ(**second, !c.resetAfter);
        EXPECT_EQ(form.state().value.name, c.expected);
        EXPECT_EQ(form.state().status, FormStatus::editing);
    }
}

TEST_F(OpenedFormFixture, NoSaveStartsWhileTheRecordIsOnItsWayAndEditsMeanwhileKeepTheLoadingState)
{
    const auto opened = startOpen(u"7"_s);
    // Unlike an edit after a failure, this one does not bring the status back to editing, as the
    // read is still under way.
    holder.set(&Row::note, u"nota"_s);
    EXPECT_EQ(holder.state().status, FormStatus::loading);
    EXPECT_FALSE(QCoro::waitFor(holder.save())) << "the record still arriving must not be stored as new";
    EXPECT_EQ(saves.asked(), 0);
    reads.resolve(0, row("7", "Stored"));
    ASSERT_TRUE(settle([&] { return opened->has_value(); }));
    holder.set(&Row::name, u"Stored 2"_s);
    (void)holder.save();
    // The saver is asked before the save first waits, so the count is up without running the event
    // loop; this save is never answered.
    EXPECT_EQ(saves.asked(), 1);
}

TEST(FormCubitNormaliseTest, AnEditedMemberIsNormalisedAndReadRecordsComeInAsTheyAre)
{
    FormCubit<Row> holder([](Row record) -> QCoro::Task<Row> { co_return record; },
                          [](QString) -> QCoro::Task<Row> {
                              co_return Row{u"7"_s, u"ab"_s, u" xy "_s};
                          });
    // Bound to the one member and run when set() changes it. An absent note passes through as
    // absent, so the field can still be cleared.
    holder.normaliseOnEdit(&Row::note, [](std::optional<QString> note) {
        return note ? std::optional(note->trimmed().toUpper()) : std::nullopt;
    });
    EXPECT_TRUE(QCoro::waitFor(holder.open(u"7"_s)));
    // The read record keeps its blanks and lower case; normalising it on arrival would make a form
    // nobody touched differ from what is stored.
    EXPECT_EQ(holder.state().value.note, u" xy "_s);
    holder.set(&Row::name, u"abc"_s);
    EXPECT_EQ(holder.state().value.note, u" xy "_s) << "only the member edited is normalised";
    holder.set(&Row::note, u" it0123 "_s);
    // Trimmed and put in upper case: " it0123 " becomes IT0123.
    EXPECT_EQ(holder.state().value.note, u"IT0123"_s);
    holder.set(&Row::note, std::nullopt);
    EXPECT_EQ(holder.state().value.note, std::nullopt);
}

TEST(FormCubitEditOnlyTest, AFormWithoutSaverTakesEditsAndResetsButStoresNothing)
{
    FormCubit<Row> holder(row("a", "Alfa"));
    holder.set(&Row::name, u"Beta"_s);
    EXPECT_TRUE(holder.state().dirty());
    // With no saver to ask, save() answers false and leaves both the status and the typed name as
    // they were.
    EXPECT_FALSE(QCoro::waitFor(holder.save()));
    EXPECT_EQ(holder.state().status, FormStatus::editing);
    EXPECT_EQ(holder.state().value.name, u"Beta"_s);
    holder.reset(row("b", "Gamma"));
    EXPECT_EQ(holder.state().value, row("b", "Gamma"));
    EXPECT_FALSE(holder.state().dirty());
}

TEST(HeldFormTest, OnlyWhatTheFieldsHandOverGoesBackToTheHolder)
{
    PendingAnswers<Row> reads;
    QObject holder;
    std::vector<Row> typed;
    // The last argument is the way back to the holder; typed collects whatever comes through it.
    HeldForm<Row> held([&](QString) { return reads.next(); }, row("a", "Alfa"), &holder,
                       [&](const Row &record) { typed.push_back(record); });
    // start() hands over a record to fill the fields from, while follow() takes in a change
    // without counting as another start, so the count is still 1 below.
    held.start(row("b", "Beta"));
    held.follow(row("b", "Beta bis"));
    EXPECT_EQ(held.form().state().value, row("b", "Beta bis"));
    EXPECT_EQ(held.form().state().starts, 1u) << "a record the holder changed is no record to fill from";
    (void)held.form().open(u"c"_s);
    reads.resolve(0, row("c", "Gamma"));
    // Waits on the value itself, since the result of the open was discarded.
    ASSERT_TRUE(settle([&] { return held.form().state().value == row("c", "Gamma"); }));
    EXPECT_TRUE(typed.empty()) << "starts, reads and the holder's own changes are the holder's already";

    held.form().set(&Row::name, u"Gamma typed"_s);
    // One edited member hands over the whole record, with the id from the read.
    EXPECT_EQ(typed, std::vector<Row>{row("c", "Gamma typed")});
}

TEST(FormCubitCloseTest, AClosedFormIgnoresTheAnswerOfItsSave)
{
    PendingAnswers<Row> answers;
    FormCubit<Row> holder([&](Row) { return answers.next(); });
    (void)holder.save();
    holder.close();
    answers.resolve(0, row("a", "Alfa"));
    // Nothing should happen, so there is no condition to settle on; the answer simply gets a tenth
    // of a second to arrive.
    testing::letAnswersArrive();
    // The form began without an id, so an "a" here would mean the late answer had been applied.
    EXPECT_EQ(holder.state().value.id, std::nullopt);
}

} // namespace
} // namespace korvan

#include "core/data/record.h"
#include "core/time/manual_clock.h"
#include "features/notes/blocs/note_editor.h"
#include "features/notes/blocs/notes_cubit.h"
#include "features/notes/ui/masonry_columns.h"

#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

TEST(NoteRecord, ReadsMissingColumnsAsTheirDefaultsAndDrawsItsColourOpaque)
{
    const NoteModel bare = readRecord<NoteModel>(QJsonObject{{"id", "n1"}, {"company_id", "c"}, {"created_by", "s"}});
    EXPECT_EQ(bare.color, u"#FFF59D"_s);
    EXPECT_FALSE(bare.isPinned);
    EXPECT_FALSE(bare.isSharedAll);
    EXPECT_TRUE(bare.collaboratorIds.isEmpty());
    // The creator is a required column: a row without it throws, while a missing colour, flag or
    // collaborator list falls back to a default.
    EXPECT_THROW((void)readRecord<NoteModel>(QJsonObject{{"id", "n1"}, {"company_id", "c"}}), std::exception);

    NoteModel pink = bare;
    pink.color = u"#FFCDD2"_s;
    // The stored colour has no alpha part; rgba() puts alpha in the top byte, so #FFCDD2 must come
    // out as FF followed by FFCDD2.
    EXPECT_EQ(pink.displayColor().rgba(), 0xFFFFCDD2u);

    // The backend keeps the collaborators: a written row never names them, nor the dates.
    pink.collaboratorIds = {u"a"_s};
    const QJsonObject row = writeRecord(pink);
    EXPECT_FALSE(row.contains("collaborator_ids"));
    EXPECT_FALSE(row.contains("created_at"));
    // An unset title is written as an explicit null. A missing key would read as undefined, which
    // does not equal null, so this also proves that the key is there.
    EXPECT_EQ(row.value("title"), QJsonValue(QJsonValue::Null));
}

// The colleague appears twice, and only the shared flag changes the answer. An empty staff id
// matches nobody, so without a known staff member an unshared note stays hidden.
TEST(NoteRecord, IsVisibleToItsCreatorItsCollaboratorsAndEverybodyWhenSharedWithAll)
{
    NoteModel note = NoteModel::empty(u"c"_s, u"creator"_s);
    note.collaboratorIds = {u"friend"_s};
    const struct
    {
        bool sharedAll;
        const char16_t *staff;
        bool visible;
    } cases[] = {
        {false, u"creator", true},  {false, u"friend", true}, {false, u"colleague", false},
        {true, u"colleague", true}, {false, u"", false},
    };
    for (const auto &c : cases) {
        note.isSharedAll = c.sharedAll;
        EXPECT_EQ(note.isVisibleTo(QString::fromUtf16(c.staff)), c.visible)
            << QString::fromUtf16(c.staff).toStdString();
    }
}

// Each limit belongs to the narrower layout: 600 still gives two columns and 601 gives three, and
// likewise at 900 and 1200. Above that the count stays at five.
TEST(NotesBoard, ColumnsFollowTheWindowWidth)
{
    const struct
    {
        int width;
        int columns;
    } cases[] = {{320, 2}, {600, 2}, {601, 3}, {900, 3}, {901, 4}, {1200, 4}, {1201, 5}, {2400, 5}};
    for (const auto &c : cases)
        EXPECT_EQ(masonryColumnCount(c.width), c.columns) << c.width;
}

// In the first case 100 goes to column 0 and 50 to column 1; 30 raises column 1 to 80, still the
// shorter, so 40 joins it and makes 120; the 10 then goes back to column 0. On equal heights the
// leftmost column wins, as the second case shows.
TEST(NotesBoard, EachTileGoesToTheShortestColumn)
{
    EXPECT_EQ(masonryPlacement({100, 50, 30, 40, 10}, 2), (std::vector<int>{0, 1, 1, 1, 0}));
    EXPECT_EQ(masonryPlacement({10, 10, 10, 10}, 3), (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(masonryPlacement({100, 90, 5}, 2, 20), (std::vector<int>{0, 1, 1}));
    EXPECT_TRUE(masonryPlacement({}, 4).empty());
}

// The editor on a clock moved by hand, writing into lists.
class NoteEditing : public ::testing::Test
{
protected:
    // The callbacks capture the fixture and the editor may still write while being destroyed, so
    // an editor must not outlive the test body that opened it.
    [[nodiscard]] std::unique_ptr<NoteEditor> open(NoteModel note)
    {
        return std::make_unique<NoteEditor>(
            std::move(note), u"company"_s,
            NoteEditor::Writes{.save = [this](NoteModel n) { saved.push_back(std::move(n)); },
                               .remove = [this](QString id) { removed.append(std::move(id)); }},
            clock);
    }

    // Has an id, as a note already in the store would. Without a title it counts as blank, and the
    // editor deletes it on closing unless something is typed.
    [[nodiscard]] static NoteModel stored(const QString &title = {})
    {
        NoteModel note = NoteModel::empty(u"company"_s, u"creator"_s);
        note.id = u"n1"_s;
        if (!title.isEmpty())
            note.title = title;
        return note;
    }

    // Types one character every 100 ms and moves the clock after each, so it returns 100 ms after
    // the last keystroke. The text is passed by reference and keeps growing over several calls,
    // which makes each call a real change.
    void typeFor(NoteEditor &editor, std::chrono::milliseconds span, QString &text)
    {
        for (auto passed = 0ms; passed < span; passed += 100ms) {
            text.append(u'x');
            editor.setContent(text);
            clock->advance(100ms);
        }
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::vector<NoteModel> saved;
    QStringList removed;
};

TEST_F(NoteEditing, TypingSavesOnceAfterAPauseAndAgainAfterEachLaterPause)
{
    auto editor = open(stored());
    QString text;
    typeFor(*editor, 3s, text);
    EXPECT_TRUE(saved.empty());
    // The last key fell 100 ms before typeFor returned, so 400 ms more completes a pause of 500 ms
    // and triggers the first save. The 30 earlier keystrokes each restarted the wait.
    clock->advance(400ms);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.back().content, text);

    typeFor(*editor, 300ms, text);
    clock->advance(600ms);
    typeFor(*editor, 300ms, text);
    clock->advance(600ms);
    EXPECT_EQ(saved.size(), 3u);
    // Nothing is pending and the note has content, so closing neither saves again nor deletes.
    editor.reset();
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_TRUE(removed.isEmpty());
}

// Setting the stored title again must not start the wait, or opening a note and touching nothing
// would write to the backend.
TEST_F(NoteEditing, TheSameTextAgainIsNoChange)
{
    auto editor = open(stored(u"Titolo"_s));
    editor->setTitle(u"Titolo"_s);
    clock->advance(1s);
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(editor->hasPendingChanges());
}

TEST_F(NoteEditing, LeavingWithinThePauseSavesTheTypedTextTrimmed)
{
    auto editor = open(stored());
    editor->setTitle(u"  Spesa  "_s);
    clock->advance(200ms);
    editor->leave();
    // Both leave() and the destructor end the editing, 200 ms into the pause; together they may
    // save only once. The later advance shows that the abandoned wait does not fire either.
    editor.reset();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().title, u"Spesa"_s);
    EXPECT_EQ(saved.front().id, u"n1"_s);
    EXPECT_EQ(saved.front().createdBy, u"creator"_s);
    clock->advance(1s);
    EXPECT_EQ(saved.size(), 1u);
}

TEST_F(NoteEditing, ABlankNoteIsDeletedWhenTheEditorGoesAway)
{
    for (const QString &typed : {QString(), u"   "_s}) {
        // Both passes share the fixture's lists, so leftovers of the first would spoil the second.
        saved.clear();
        removed.clear();
        auto editor = open(stored());
        if (!typed.isEmpty())
            editor->setTitle(typed);
        // A colour alone does not make a note worth keeping. Such a change saves at once, which is
        // why only the deletion is checked here.
        editor->setColor(u"#FFCDD2"_s);
        editor.reset();
        EXPECT_EQ(removed, QStringList{u"n1"_s});
    }
}

TEST_F(NoteEditing, AfterDeletingNothingIsSavedOrDeletedAgain)
{
    auto editor = open(stored(u"Promemoria"_s));
    editor->setContent(u"testo"_s);
    // Deleting also cancels the save still waiting for the typed content. The pin toggled
    // afterwards is ignored, and the destructor does not delete a second time.
    editor->deleteNote();
    clock->advance(1s);
    editor->togglePinned();
    editor.reset();
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(removed, QStringList{u"n1"_s});
}

TEST_F(NoteEditing, OtherChangesSaveAtOnceAndSharingWithAllDropsCollaborators)
{
    auto editor = open(stored(u"Turni"_s));
    editor->toggleCollaborator(u"a"_s);
    // The creator cannot be made a collaborator; this call is ignored and saves nothing, so the
    // six saves counted at the end come from the other six calls.
    editor->toggleCollaborator(u"creator"_s);
    editor->toggleCollaborator(u"b"_s);
    EXPECT_EQ(saved.back().collaboratorIds, (QStringList{u"a"_s, u"b"_s}));
    editor->toggleCollaborator(u"a"_s);
    EXPECT_EQ(saved.back().collaboratorIds, QStringList{u"b"_s});
    editor->setSharedAll(true);
    EXPECT_TRUE(saved.back().isSharedAll);
    EXPECT_TRUE(saved.back().collaboratorIds.isEmpty());
    editor->togglePinned();
    editor->setColor(u"#C8E6C9"_s);
    EXPECT_TRUE(saved.back().isPinned);
    EXPECT_EQ(saved.back().color, u"#C8E6C9"_s);
    EXPECT_EQ(saved.size(), 6u);
}

// The holder over a backend whose answers the test gives by hand.
class NotesWrites : public ::testing::Test
{
protected:
    // Each source records the write and returns a task that stays open until the test answers it.
    // The title serves as the name of a save, so the list of strings shows which writes were
    // started and in what order.
    NotesWrites()
        : cubit(NotesCubit::Sources{.load = [this] { return loads.next(); },
                                    .save =
                                        [this](NoteModel note) {
                                            written.append(note.title.value_or(QString()));
                                            return saves.next();
                                        },
                                    .remove =
                                        [this](const QString &id) {
                                            written.append(u"delete "_s + id);
                                            return testing::afterTurn(removals.next(), [] {});
                                        },
                                    .follow = {}})
    {
    }

    // Notes made here share one id, so their saves compete for the same queue.
    [[nodiscard]] static NoteModel note(const QString &title)
    {
        NoteModel n = NoteModel::empty(u"c"_s, u"s"_s);
        n.id = u"n1"_s;
        n.title = title;
        return n;
    }

    testing::PendingAnswers<std::vector<NoteModel>> loads;
    testing::PendingAnswers<QString> saves;
    testing::PendingAnswers<bool> removals;
    QStringList written;
    // Declared last because its sources use the members above: they must exist before it and be
    // destroyed after it.
    NotesCubit cubit;
};

// While "a" is under way "b" waits, and "c" replaces it, so "b" is never written. Answers are
// numbered by the order of asking: failing number 1 fails "c", which ends the writing and puts the
// message into the state.
TEST_F(NotesWrites, SavesOfANoteRunOneAtATimeWithOnlyTheNewestWaiting)
{
    cubit.saveNote(note(u"a"_s));
    cubit.saveNote(note(u"b"_s));
    cubit.saveNote(note(u"c"_s));
    EXPECT_EQ(written, QStringList{u"a"_s});
    saves.resolve(0, u"n1"_s);
    ASSERT_TRUE(testing::settle([&] { return saves.asked() == 2; }));
    EXPECT_EQ(written, (QStringList{u"a"_s, u"c"_s}));
    saves.fail(1, std::make_exception_ptr(std::runtime_error("rete")));
    ASSERT_TRUE(testing::settle([&] { return !cubit.isWriting(u"n1"_s); }));
    EXPECT_EQ(cubit.state().status, ListStatus::error);
    EXPECT_TRUE(cubit.state().error.contains(u"rete"_s));
}

// The delete discards "b" but waits for the running save of "a" to finish before it is sent. Saves
// are ignored both while the delete is pending ("c") and after it succeeded ("d").
TEST_F(NotesWrites, ADeleteDropsWaitingSavesAndNothingIsSavedAfterIt)
{
    cubit.saveNote(note(u"a"_s));
    cubit.saveNote(note(u"b"_s));
    cubit.deleteNote(u"n1"_s);
    cubit.saveNote(note(u"c"_s));
    saves.resolve(0, u"n1"_s);
    ASSERT_TRUE(testing::settle([&] { return removals.asked() == 1; }));
    removals.resolve(0, true);
    cubit.saveNote(note(u"d"_s));
    // Gives a wrongly started write the chance to show up before its absence is checked.
    testing::letAnswersArrive();
    EXPECT_EQ(written, (QStringList{u"a"_s, u"delete n1"_s}));
    EXPECT_FALSE(cubit.isWriting(u"n1"_s));
}

TEST_F(NotesWrites, OnlyTheNewestLoadSetsTheNotesAndPinnedOnesComeFirst)
{
    cubit.startListening();
    cubit.startListening();
    EXPECT_EQ(cubit.state().status, ListStatus::loading);
    NoteModel pinned = note(u"vecchia"_s);
    pinned.id = u"p"_s;
    pinned.isPinned = true;
    loads.resolve(1, {note(u"nuova"_s), pinned});
    ASSERT_TRUE(testing::settle([&] { return cubit.state().status == ListStatus::ready; }));
    // The answer to the older request arrives last and is empty; accepting it would wipe the rows
    // already shown.
    loads.resolve(0, {});
    testing::letAnswersArrive();
    ASSERT_EQ(cubit.state().rows.size(), 2u);
    EXPECT_EQ(cubit.state().rows.front().title, u"vecchia"_s);
}

} // namespace
} // namespace korvan

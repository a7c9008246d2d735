// The notes board and the note editor driven as a user would, headless, over hand-made answers.
#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "core/di/service_locator.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/routes/app_router.h"
#include "core/time/manual_clock.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/notes/blocs/notes_cubit.h"
#include "features/notes/data/notes_repository.h"
#include "features/notes/ui/note_form_screen.h"
#include "features/notes/ui/notes_list_screen.h"
#include "features/onboarding/data/session_repositories.h"

#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"
#include "shown_icons.h"

#include <supabase/client.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

StaffMemberModel member(const QString &id, const QString &name)
{
    StaffMemberModel m;
    m.id = id;
    m.name = name;
    return m;
}

// Builds what both screens need around them: a client without a backend, a session settled as
// signed out, and a router. The notes themselves come from the derived fixtures.
class NotesScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 1 on the local machine is expected to have no server, so whatever really goes out
        // through this client fails.
        m_client =
            std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s, supabase::ClientOptions{});
        korvan::testing::runTask(m_client->initialize());
        auto repository = SessionRepositories::over(m_client, [] { return std::optional<QString>(); });
        m_session = std::make_shared<SessionCubit>(m_client, repository.loads(),
                                                   std::make_shared<PreferencesStore>(m_dir.filePath(u"prefs.json"_s)));
        // The session settles asynchronously, so the router is built only after its status is
        // known. A failed assertion here also keeps the test body from running.
        ASSERT_TRUE(
            korvan::testing::waitUntil([this] { return m_session->state().status == SessionStatus::unauthenticated; }));
        // No routes are registered: the tests look only at the router's location, not at pages it
        // would open.
        m_router = std::make_unique<AppRouter>(m_session, std::vector<RouteDefinition>{}, u"/"_s);
    }
    // The service locator is shared by the whole process; resetting it keeps one test's
    // registrations out of the next.
    void TearDown() override { sl().reset(); }

    [[nodiscard]] static NoteModel note(const QString &id, const QString &title)
    {
        NoteModel n = NoteModel::empty(u"c"_s, u"creator"_s);
        n.id = id;
        n.title = title;
        return n;
    }

    // Declared first so that the directory, which is deleted with this object, outlives the
    // session whose preferences file lies in it.
    QTemporaryDir m_dir;
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<SessionCubit> m_session;
    std::unique_ptr<AppRouter> m_router;
};

class NoteEditorScreen : public NotesScreens
{
protected:
    // Writes land in the fixture's lists and the staff request stays open until a test resolves
    // it. The screen can still write while it is destroyed, so it has to go before the fixture
    // does.
    std::unique_ptr<NoteFormScreen> open(NoteModel n)
    {
        auto screen = std::make_unique<NoteFormScreen>(
            *m_router, std::move(n), u"c"_s,
            NoteEditor::Writes{.save = [this](NoteModel s) { saved.push_back(std::move(s)); },
                               .remove = [this](QString id) { removed.append(std::move(id)); }},
            [this](QStringList) { return staff.next(); }, clock);
        screen->resize(1000, 800);
        // A child widget reports itself visible only inside a shown window, so the visibility
        // checks depend on this call.
        screen->show();
        return screen;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    testing::PendingAnswers<std::vector<StaffMemberModel>> staff;
    std::vector<NoteModel> saved;
    QStringList removed;
};

TEST_F(NoteEditorScreen, TypedTextIsSavedAfterThePauseAndCursorMovesSaveNothing)
{
    auto screen = open(note(u"n1"_s, QString()));
    auto *title = screen->findChild<QLineEdit *>(u"noteTitle"_s);
    auto *content = screen->findChild<QPlainTextEdit *>(u"noteContent"_s);
    QTest::keyClicks(title, u"  Spesa"_s);
    QTest::keyClicks(content, u"latte"_s);
    // The clock stood still during both bursts of typing, so title and content share one pause and
    // give one save. Stopping at 499 ms and adding 1 ms fixes the limit at exactly 500.
    clock->advance(499ms);
    EXPECT_TRUE(saved.empty());
    clock->advance(1ms);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.back().title, u"Spesa"_s);
    // Only the saved copy is trimmed. Writing the trimmed text back into the field would remove
    // spaces under the user's cursor.
    EXPECT_EQ(title->text(), u"  Spesa"_s);

    // Moving the cursor leaves the text as it is in both fields, so it must not count as an edit
    // and start another pause.
    title->setCursorPosition(0);
    QTest::keyClick(content, Qt::Key_Home);
    clock->advance(1s);
    EXPECT_EQ(saved.size(), 1u);
    screen.reset();
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_TRUE(removed.isEmpty());
}

TEST_F(NoteEditorScreen, DeleteClosesWithoutAnotherWriteAndABlankNoteGoesOnLeave)
{
    auto screen = open(note(u"n1"_s, u"Promemoria"_s));
    QTest::keyClicks(screen->findChild<QPlainTextEdit *>(u"noteContent"_s), u"x"_s);
    // Buttons are found by object name. The click comes while the typed "x" is still waiting to be
    // saved, and that save must be dropped together with the note.
    screen->findChild<QToolButton *>(u"Elimina"_s)->click();
    screen.reset();
    clock->advance(1s);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(removed, QStringList{u"n1"_s});

    removed.clear();
    auto blank = open(note(u"n2"_s, QString()));
    // Closing and then destroying the screen both end the editing, yet the blank note is deleted
    // only once.
    blank->findChild<QToolButton *>(u"closeNote"_s)->click();
    blank.reset();
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(removed, QStringList{u"n2"_s});
}

TEST_F(NoteEditorScreen, ThePickerListsTheStoreStaffWithTheCreatorLockedAndSharingHidesIt)
{
    auto screen = open(note(u"n1"_s, u"Turni"_s));
    auto *chip = screen->findChild<QPushButton *>(u"collaboratorsChip"_s);
    EXPECT_FALSE(chip->isVisible());
    // The click has to return while the dialog is still open, because the test answers the staff
    // request only afterwards.
    screen->findChild<QPushButton *>(u"addColleagues"_s)->click();
    auto *picker = screen->findChild<QDialog *>(u"collaboratorPicker"_s);
    ASSERT_NE(picker, nullptr);
    staff.resolve(0, {member(u"creator"_s, u"Anna"_s), member(u"b"_s, u"Bruno"_s)});
    // The boxes are created when the staff list arrives, each named after its staff id, so waiting
    // for one of them shows that the list is filled.
    ASSERT_TRUE(testing::settle([&] { return picker->findChild<QCheckBox *>(u"staff:b"_s) != nullptr; }));
    // The creator is listed but cannot be unticked: the box is checked, disabled and marked as the
    // owner in its text.
    auto *owner = picker->findChild<QCheckBox *>(u"staff:creator"_s);
    EXPECT_TRUE(owner->isChecked());
    EXPECT_FALSE(owner->isEnabled());
    EXPECT_EQ(owner->text(), u"Anna (Proprietario)"_s);
    // Each tick saves at once, without waiting for the dialog to be accepted, and the chip on the
    // screen behind it follows.
    picker->findChild<QCheckBox *>(u"staff:b"_s)->click();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back().collaboratorIds, QStringList{u"b"_s});
    EXPECT_TRUE(chip->isVisible());
    EXPECT_TRUE(chip->text().startsWith(u"1 collaboratori"_s));
    picker->accept();

    auto *shared = screen->findChild<QCheckBox *>(u"sharedAll"_s);
    shared->click();
    EXPECT_TRUE(saved.back().isSharedAll);
    EXPECT_TRUE(saved.back().collaboratorIds.isEmpty());
    EXPECT_FALSE(screen->findChild<QPushButton *>(u"addColleagues"_s)->isVisible());
    // Ending the sharing brings the button back but not Bruno: the collaborators were cleared when
    // sharing began, so the chip stays hidden.
    shared->click();
    EXPECT_TRUE(screen->findChild<QPushButton *>(u"addColleagues"_s)->isVisible());
    EXPECT_FALSE(chip->isVisible());
}

// Tooltip and icon tell different things: the tooltip names the next action, while the icon shows
// the present state, an outline when unpinned and a filled pin when pinned. A click must therefore
// change both, and it saves at once.
TEST_F(NoteEditorScreen, ThePinSaysWhatATapWillDo)
{
    auto screen = open(note(u"n1"_s, u"Turni"_s));
    auto *pin = screen->findChild<QToolButton *>(u"pin"_s);
    EXPECT_EQ(pin->toolTip(), u"Fissa in alto"_s);
    EXPECT_EQ(testing::iconOf(pin), KorvanIcon::pushPinOutline);
    EXPECT_EQ(testing::iconOf(screen->findChild<QToolButton *>(u"Elimina"_s)), KorvanIcon::trash);
    EXPECT_EQ(testing::iconOf(screen->findChild<QToolButton *>(u"Esporta"_s)), KorvanIcon::share);
    pin->click();
    EXPECT_EQ(pin->toolTip(), u"Rimuovi in alto"_s);
    EXPECT_EQ(testing::iconOf(pin), KorvanIcon::pushPin);
    EXPECT_TRUE(saved.back().isPinned);
}

class NotesBoardScreen : public NotesScreens
{
protected:
    // Only the load source of the holder is wired, since these tests create notes through the
    // repository instead. The lifecycle may be null, as in the tests that do not go to the
    // background.
    std::unique_ptr<NotesListScreen> open(AppLifecycle *lifecycle = nullptr)
    {
        m_cubit = std::make_shared<NotesCubit>(
            NotesCubit::Sources{.load = [this] { return loads.next(); }, .save = {}, .remove = {}, .follow = {}});
        // Nothing answers on this address: a new note's save fails as with a stopped stack.
        auto repository = std::make_shared<NotesRepository>(
            m_client, [] { return std::optional<QString>(u"c"_s); }, [] { return std::optional<QString>(u"s"_s); });
        auto screen = std::make_unique<NotesListScreen>(
            *m_router, m_cubit, repository,
            NotesListScreen::Session{.companyId = [] { return std::optional<QString>(u"c"_s); },
                                     .staffId = [] { return std::optional<QString>(u"s"_s); }},
            lifecycle);
        screen->resize(1000, 700);
        screen->show();
        return screen;
    }

    // The pages of the board lie in one stacked layout, so its current widget tells whether
    // progress, error, empty notice or grid is on view.
    [[nodiscard]] static QWidget *shown(NotesListScreen &screen)
    {
        return screen.findChild<QStackedLayout *>()->currentWidget();
    }

    testing::PendingAnswers<std::vector<NoteModel>> loads;
    std::shared_ptr<NotesCubit> m_cubit;
};

TEST_F(NotesBoardScreen, ShowsProgressThenTheTilesWithTheirMarks)
{
    auto screen = open();
    EXPECT_EQ(m_cubit->state().status, ListStatus::loading);
    // The cast gives null for a page that is not a label, so the check passes only if the error
    // label already exists and is not the current page.
    EXPECT_NE(qobject_cast<QLabel *>(shown(*screen)), screen->findChild<QLabel *>(u"notesError"_s));
    NoteModel plain = note(u"a"_s, u"semplice"_s);
    NoteModel pinned = note(u"b"_s, QString());
    // Without a title the tile must fall back to the content as its first text, which is checked
    // below.
    pinned.title.reset();
    pinned.content = u"solo testo"_s;
    pinned.isPinned = true;
    NoteModel shared = note(u"c"_s, u"per tutti"_s);
    shared.isSharedAll = true;
    loads.resolve(0, {plain, pinned, shared});
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == ListStatus::ready; }));
    EXPECT_EQ(shown(*screen)->objectName(), u"notesGrid"_s);
    const QList<QWidget *> tiles = screen->findChildren<QWidget *>(u"noteTile"_s);
    ASSERT_EQ(tiles.size(), 3);
    // Collects the marks in the order of this list of names, not in their order on the tile; the
    // expected lists have to follow it.
    const auto marksOf = [&](int i) {
        QStringList marks;
        for (const char *name : {"sharedMark", "attachmentMark", "pinnedMark"})
            if (tiles[i]->findChild<QWidget *>(QString::fromLatin1(name)))
                marks.append(QString::fromLatin1(name));
        return marks;
    };
    // The pinned note comes first; the order of the others is kept.
    EXPECT_EQ(tiles[0]->findChildren<QLabel *>().first()->text(), u"solo testo"_s);
    // The answer was a, b, c and the tiles are b, a, c. The attachment mark comes along with
    // either of the other two: the pinned and the shared tile have it, the plain one does not.
    EXPECT_EQ(marksOf(0), (QStringList{u"attachmentMark"_s, u"pinnedMark"_s}));
    EXPECT_EQ(testing::iconOf(tiles[0]->findChild<QLabel *>(u"pinnedMark"_s)), KorvanIcon::pushPin);
    EXPECT_EQ(testing::iconOf(tiles[0]->findChild<QLabel *>(u"attachmentMark"_s)), KorvanIcon::attachFile);
    EXPECT_TRUE(marksOf(1).isEmpty());
    EXPECT_EQ(marksOf(2), (QStringList{u"sharedMark"_s, u"attachmentMark"_s}));
}

TEST_F(NotesBoardScreen, AFailedLoadOrNewNoteSaysSoInItalian)
{
    auto screen = open();
    // The text of the exception must survive into the label, after the fixed Italian beginning.
    loads.fail(0, std::make_exception_ptr(AppException(u"rete assente"_s)));
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == ListStatus::error; }));
    auto *error = screen->findChild<QLabel *>(u"notesError"_s);
    // The error label is itself a page of the stack, so it replaces the grid instead of standing
    // beside it.
    EXPECT_EQ(shown(*screen), error);
    EXPECT_TRUE(error->text().startsWith(u"Errore nel caricamento: "_s));
    EXPECT_TRUE(error->text().contains(u"rete assente"_s));

    screen->findChild<QPushButton *>(u"newNoteButton"_s)->click();
    ASSERT_TRUE(testing::settle([&] {
        // No snack bar exists until the attempt to create the note has failed, hence the null
        // check on each round of waiting.
        const SnackBar *bar = SnackBar::current(screen.get());
        return bar && bar->text().startsWith(u"Errore: Impossibile creare la nota. "_s);
    }));
    // The note was not stored, so the board must stay where it is instead of opening an editor on
    // it.
    EXPECT_FALSE(m_router->location().startsWith(u"/notes/edit"_s));
}

// A finished load with no rows is a state of its own, apart from loading and error: the board
// shows an invitation instead of an empty grid.
TEST_F(NotesBoardScreen, WithoutNotesItInvitesToWriteOne)
{
    auto screen = open();
    loads.resolve(0, {});
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == ListStatus::ready; }));
    QStringList texts;
    // Gathers the text of each label on the page, so the test does not depend on their order or
    // names.
    for (const QLabel *label : shown(*screen)->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(u"Nessuna nota presente."_s));
    EXPECT_TRUE(texts.contains(u"Clicca su \"Nuova Nota\" per iniziare."_s));
}

TEST_F(NotesBoardScreen, ThePageFollowsTheProgramToTheBackgroundAndBackWhileItIsShown)
{
    // Declared before the screen so that it outlives it.
    AppLifecycle lifecycle;
    auto screen = open(&lifecycle);
    EXPECT_EQ(loads.asked(), 1);
    // Going to the background asks for nothing. Coming back starts a new load even though the
    // first was never answered, so the count goes from 1 to 2 and the state returns to loading.
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::paused);
    EXPECT_EQ(loads.asked(), 1);
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::resumed);
    EXPECT_EQ(loads.asked(), 2);
    EXPECT_EQ(m_cubit->state().status, ListStatus::loading);
    // The holder and the lifecycle both live on after the screen is gone. The count staying at 2
    // shows that the reaction to the signal ends with the page.
    screen.reset();
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::resumed);
    EXPECT_EQ(loads.asked(), 2);
}

} // namespace
} // namespace korvan

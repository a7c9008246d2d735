#include "fake_operation_editor.h"
#include "holder_test_support.h"
#include "modal_script.h"
#include "pending_answer.h"
#include "router_test_support.h"

#include "core/blocs/launch.h"
#include "core/blocs/unit_of_work.h"
#include "core/di/service_locator.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/lifecycle/units_in_flight.h"
#include "core/root/program_closer.h"
#include "core/time/manual_clock.h"
#include "core/widgets/dialogs/confirm_dialog.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/operations/blocs/operation_details_list_cubit.h"
#include "features/operations/ui/operation_form_screen.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using testing::letAnswersArrive;
using testing::ModalScript;

// A save's unit whose end the test gives by hand.
// The answer is held by a shared owner: a unit of work takes values whose kind it knows, never a task itself.
QCoro::Task<int> saved(std::shared_ptr<QCoro::Task<int>> answer)
{
    co_return co_await std::move(*answer);
}

// The program's main window with its close guarded, the units of work counted in the registry, and time by hand.
class ProgramCloserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sl().registerSingleton<UnitsInFlight>(units);
        window.resize(900, 700);
        window.show();
    }
    void TearDown() override { sl().reset(); }

    // A unit of work on its way until the test answers it.
    void startSaving() { startSaving(answers); }
    void startSaving(testing::PendingAnswers<int> &answered)
    {
        m_saving.push_back(unitOfWork(saved, std::make_shared<QCoro::Task<int>>(answered.next())));
    }

    // The window shown, and closed while a unit is on its way until the test answers it.
    void closeWhileSaving(testing::PendingAnswers<int> &answered)
    {
        startSaving(answered);
        window.show();
        window.close();
        letAnswersArrive();
    }

    [[nodiscard]] bool saysItSaves() const
    {
        const auto *text = window.findChild<QLabel *>(u"programSavingText"_s);
        const auto *spinner = closer.savingNotice() ? closer.savingNotice()->findChild<ProgressSpinner *>() : nullptr;
        return text && text->isVisible() && text->text() == u"Salvataggio in corso..."_s && spinner &&
               spinner->isSpinning();
    }

    // What the window says of itself at its top: why it stayed, when it did.
    [[nodiscard]] QString windowNotice() const
    {
        const SnackBar *bar = SnackBar::current(&window, SnackBar::Edge::top);
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    static inline const QString kProgramStays = u"Un salvataggio non è arrivato: il programma resta aperto."_s;
    static inline const QString kSessionStays = u"Un salvataggio non è arrivato: la sessione resta aperta."_s;

    std::shared_ptr<UnitsInFlight> units = std::make_shared<UnitsInFlight>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QWidget window;
    ProgramCloser closer{&window, units, clock};
    testing::PendingAnswers<int> answers;
    std::vector<QCoro::Task<int>> m_saving;
};

TEST_F(ProgramCloserTest, NothingOnItsWayClosesAtOnce)
{
    window.close();
    letAnswersArrive();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closer.savingNotice(), nullptr);
}

TEST_F(ProgramCloserTest, AUnitOnItsWayKeepsTheWindowSayingItSavesUntilItEnds)
{
    startSaving();
    window.close();
    letAnswersArrive();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(saysItSaves());
    window.close();
    letAnswersArrive();
    EXPECT_TRUE(window.isVisible()) << "a second close waits as the first";

    answers.resolve(0, 1);
    letAnswersArrive();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closer.savingNotice(), nullptr);
}

// After 20 s still saving, the user is asked whether to close all the same; each answer, and the unit ending
// while asked.
TEST_F(ProgramCloserTest, AfterTwentySecondsTheUserIsAskedWhetherToCloseAnyway)
{
    struct Case
    {
        const char *name;
        // What is done on the question, while it is asked.
        std::function<void(ConfirmDialog &, testing::PendingAnswers<int> &)> answer;
        bool closedAfterTheAnswer;
    };
    const std::vector<Case> cases{
        {"closeAnyway", [](ConfirmDialog &question, auto &) { question.confirmButton()->click(); }, true},
        {"wait", [](ConfirmDialog &question, auto &) { question.cancelButton()->click(); }, false},
        {"theUnitEndsMeanwhile", [](ConfirmDialog &, auto &pending) { pending.resolve(0, 1); }, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The unit the last case closed over ends, failed as never answered, before this case's ✕: after it, it
        // would count against this close.
        letAnswersArrive();
        testing::PendingAnswers<int> pending;
        closeWhileSaving(pending);
        clock->advance(19s);
        EXPECT_EQ(closer.closeAnywayQuestion(), nullptr);
        EXPECT_TRUE(saysItSaves());

        QStringList offered;
        ModalScript script({[&](QDialog &dialog) {
            auto &question = static_cast<ConfirmDialog &>(dialog);
            offered = {question.confirmButton()->text(), question.cancelButton()->text()};
            test.answer(question, pending);
        }});
        clock->advance(1s);
        letAnswersArrive();
        EXPECT_EQ(script.dialogsSeen(), 1);
        EXPECT_EQ(offered, (QStringList{u"Chiudi comunque"_s, u"Attendi"_s}));
        EXPECT_EQ(window.isVisible(), !test.closedAfterTheAnswer);
        if (test.closedAfterTheAnswer)
            continue;
        EXPECT_TRUE(saysItSaves()) << "waiting on";
        ModalScript again({[](QDialog &dialog) { static_cast<ConfirmDialog &>(dialog).cancelButton()->click(); }});
        clock->advance(20s);
        letAnswersArrive();
        EXPECT_EQ(again.dialogsSeen(), 1) << "asked again after as long";
        pending.resolve(0, 1);
        letAnswersArrive();
        EXPECT_FALSE(window.isVisible());
    }
}

// A unit the close waited for fails, at any moment of the wait: the program stays open, the notice and the question
// go, the window says why it stays, and the user decides again with a second close, which waits for nothing more.
TEST_F(ProgramCloserTest, AUnitThatFailsKeepsTheProgramOpenUntilClosedAgain)
{
    struct Case
    {
        const char *name;
        // How long the close waited before the unit failed; the question is asked at 20 s.
        std::chrono::seconds waited;
        // What is done on the question; none leaves it asked when the unit fails.
        std::function<void(ConfirmDialog &)> answer;
    };
    const std::vector<Case> cases{
        {"beforeTheQuestion", 5s, {}},
        {"afterWait", 20s, [](ConfirmDialog &question) { question.cancelButton()->click(); }},
        {"whileAsked", 20s, {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        testing::PendingAnswers<int> pending;
        closeWhileSaving(pending);
        ASSERT_TRUE(saysItSaves());

        bool failed = false;
        const auto fail = [&] {
            failed = true;
            pending.fail(0, std::make_exception_ptr(std::runtime_error("il server non risponde")));
        };
        const auto wait = [](QDialog &dialog) { static_cast<ConfirmDialog &>(dialog).cancelButton()->click(); };
        ModalScript script({[&](QDialog &dialog) {
                                if (test.answer)
                                    test.answer(static_cast<ConfirmDialog &>(dialog));
                                else
                                    fail();
                            },
                            wait});
        clock->advance(test.waited);
        letAnswersArrive();
        if (!failed)
            fail();
        letAnswersArrive();
        EXPECT_TRUE(window.isVisible()) << "closed over a save that did not arrive";
        EXPECT_EQ(closer.savingNotice(), nullptr);
        EXPECT_EQ(closer.closeAnywayQuestion(), nullptr);
        EXPECT_EQ(windowNotice(), kProgramStays);
        clock->advance(40s);
        letAnswersArrive();
        EXPECT_EQ(script.dialogsSeen(), test.waited < 20s ? 0 : 1) << "asked whether to close a close given up";

        window.close();
        letAnswersArrive();
        EXPECT_FALSE(window.isVisible()) << "the second close waits for nothing";
    }
}

// The program's session guarded by the closer, as the program guards it: a remembered sign-in over a backend where
// nobody listens, so that its sign-out ends at once once it is let go.
class SigningOut : public ProgramCloserTest
{
protected:
    void SetUp() override
    {
        ProgramCloserTest::SetUp();
        session = testing::sessionWithoutBackend(m_folder, true);
        closer.guardSignOutOf(*session);
    }

    [[nodiscard]] bool signedOut() const { return session->state().status == SessionStatus::unauthenticated; }

    std::shared_ptr<SessionCubit> session;

private:
    QTemporaryDir m_folder;
};

// Signing out waits as the close does: the window says that it saves, the user is asked after 20 s whether to sign
// out all the same, and the session ends once the unit has ended, the program staying open.
TEST_F(SigningOut, WaitsForTheUnitOnItsWayAsTheCloseDoes)
{
    startSaving();
    launch(session->signOut());
    letAnswersArrive();
    EXPECT_TRUE(saysItSaves());
    EXPECT_FALSE(signedOut());

    QStringList offered;
    ModalScript script({[&offered](QDialog &dialog) {
        auto &question = static_cast<ConfirmDialog &>(dialog);
        offered = {question.confirmButton()->text(), question.cancelButton()->text()};
        question.cancelButton()->click();
    }});
    clock->advance(20s);
    letAnswersArrive();
    EXPECT_EQ(offered, (QStringList{u"Esci comunque"_s, u"Attendi"_s}));
    EXPECT_FALSE(signedOut());
    EXPECT_TRUE(saysItSaves());

    answers.resolve(0, 1);
    EXPECT_TRUE(testing::settle([this] { return signedOut(); }));
    EXPECT_EQ(closer.savingNotice(), nullptr);
    EXPECT_TRUE(window.isVisible());
}

// A unit the sign-out waited for fails: the session stays, the notice goes, and signing out again ends the session.
TEST_F(SigningOut, AUnitThatFailsKeepsTheSessionUntilSignedOutAgain)
{
    startSaving();
    launch(session->signOut());
    letAnswersArrive();
    ASSERT_TRUE(saysItSaves());

    answers.fail(0, std::make_exception_ptr(std::runtime_error("il server non risponde")));
    letAnswersArrive();
    EXPECT_FALSE(signedOut()) << "signed out over a save that did not arrive";
    EXPECT_EQ(closer.savingNotice(), nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(windowNotice(), kSessionStays);

    launch(session->signOut());
    EXPECT_TRUE(testing::settle([this] { return signedOut(); }));
    EXPECT_TRUE(window.isVisible());
}

// A save that fails in the very turn of the ✕ or the "Logout", before the close has begun, is newer than the close:
// the program stays open, or the session signed in, saying why.
TEST_F(SigningOut, AFailureLandingInTheTurnOfTheCloseCountsAgainstIt)
{
    struct Case
    {
        const char *name;
        std::function<void()> leave;
        std::function<bool()> left;
        QString said;
    };
    const std::vector<Case> cases{
        {"close", [this] { window.close(); }, [this] { return !window.isVisible(); }, kProgramStays},
        {"signOut", [this] { launch(session->signOut()); }, [this] { return signedOut(); }, kSessionStays},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        {
            UnitsInFlight::Ticket saving = UnitsInFlight::enter();
            test.leave();
            saving.failed();
        }
        letAnswersArrive();
        EXPECT_FALSE(test.left()) << "left over a save that failed after the click";
        EXPECT_EQ(windowNotice(), test.said);
    }
}

// The window closed while the sign-out waits is not forgotten: the program signs out, then closes.
TEST_F(SigningOut, AWindowClosedMeanwhileClosesOnceSignedOut)
{
    startSaving();
    launch(session->signOut());
    letAnswersArrive();
    window.close();
    letAnswersArrive();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(saysItSaves());

    answers.resolve(0, 1);
    EXPECT_TRUE(testing::settle([this] { return signedOut() && !window.isVisible(); }));
}

// An operation editor with edits not yet written, in the main window: the window's close asks what the back arrow
// asks, and does what the answer says before the program ends.
class ClosingOverUnsavedEdits : public ProgramCloserTest, protected testing::FakeOperationEditor
{
protected:
    void SetUp() override
    {
        ProgramCloserTest::SetUp();
        form = newEditor();
        OperationFormScreen::Services services{
            .form = form,
            .lines = std::make_shared<OperationDetailsListCubit>(QList<OperationDetailModel>()),
            .lineServices = {.clock = FakeOperationEditor::clock},
            .lifecycle = &lifecycle,
            .close = [this] { ++closed; },
        };
        screen = new OperationFormScreen(std::move(services), std::nullopt, std::nullopt);
        (new QVBoxLayout(&window))->addWidget(screen);
        testing::settle([this] { return form->state().status != OperationFormStatus::loading; });
        screen->setLeaveQuestion([this](QWidget *) {
            ++asked;
            return reply;
        });
    }

    void typeNote(const QString &text)
    {
        screen->noteField()->setFocus();
        QTest::keyClicks(screen->noteField(), text);
    }

    // Types a note and closes the window answering "Salva e chiudi", and yes to the question that follows on an
    // operation without lines.
    void closeSavingANote()
    {
        typeNote(u"da salvare"_s);
        reply = UnsavedChangesAction::saveAndClose;
        ModalScript confirmEmpty(
            {[](QDialog &dialog) { static_cast<ConfirmDialog &>(dialog).confirmButton()->click(); }});
        window.close();
        letAnswersArrive();
    }

    AppLifecycle lifecycle;
    std::shared_ptr<OperationFormCubit> form;
    OperationFormScreen *screen = nullptr;
    UnsavedChangesAction reply = UnsavedChangesAction::cancel;
    int asked = 0;
    int closed = 0;
};

TEST_F(ClosingOverUnsavedEdits, NoEditsNoQuestion)
{
    window.close();
    letAnswersArrive();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ClosingOverUnsavedEdits, CancelKeepsTheProgramOpenWithTheEdits)
{
    typeNote(u"da tenere"_s);
    reply = UnsavedChangesAction::cancel;
    window.close();
    letAnswersArrive();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(closer.savingNotice(), nullptr);
    EXPECT_EQ(windowNotice(), QString()) << "the user chose to stay: nothing failed";
    EXPECT_EQ(screen->noteField()->toPlainText(), u"da tenere"_s);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(ClosingOverUnsavedEdits, DiscardDoesWhatTheBackArrowDoesAndCloses)
{
    typeNote(u"da buttare"_s);
    reply = UnsavedChangesAction::discard;
    window.close();
    letAnswersArrive();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(deleted, QStringList{u"op1"_s}) << "a new operation left without saving takes its row with it";
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ClosingOverUnsavedEdits, SaveAndCloseWritesTheEditsBeforeTheProgramEnds)
{
    closeSavingANote();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].note, u"da salvare"_s);
    EXPECT_TRUE(window.isVisible()) << "closed with the save on its way";
    EXPECT_TRUE(saysItSaves());

    FakeOperationEditor::answer(0);
    letAnswersArrive();
    EXPECT_EQ(asked, 1) << "saved: nothing is left to ask";
    EXPECT_FALSE(window.isVisible());
}

// The save the answer started fails: the program stays with the edits, and a second close asks again.
TEST_F(ClosingOverUnsavedEdits, ASaveThatFailsKeepsTheProgramOpenAndTheNextCloseAsksAgain)
{
    closeSavingANote();
    reply = UnsavedChangesAction::cancel;
    updates.fail(0, std::make_exception_ptr(std::runtime_error("rete assente")));
    letAnswersArrive();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isVisible()) << "the edits were not written";
    EXPECT_EQ(closer.savingNotice(), nullptr);
    EXPECT_EQ(windowNotice(), kProgramStays);
    EXPECT_EQ(screen->noteField()->toPlainText(), u"da salvare"_s);

    window.close();
    letAnswersArrive();
    EXPECT_EQ(windowNotice(), QString()) << "a close tried again has an answer of its own";
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(window.isVisible()) << "the user chose to stay";
    EXPECT_EQ(screen->noteField()->toPlainText(), u"da salvare"_s);
}

} // namespace
} // namespace korvan

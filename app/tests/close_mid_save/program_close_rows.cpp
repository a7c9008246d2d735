#include "core/blocs/launch.h"
#include "core/blocs/list_cubit.h"
#include "core/blocs/session/session_cubit.h"
#include "core/data/app_exception.h"
#include "core/di/service_locator.h"
#include "core/lifecycle/units_in_flight.h"
#include "core/root/program_closer.h"
#include "core/time/manual_clock.h"
#include "core/widgets/dialogs/confirm_dialog.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/notes/blocs/notes_cubit.h"
#include "features/notes/data/notes_repository.h"
#include "features/notes/ui/note_form_screen.h"

#include "closing_mid_save.h"
#include "modal_script.h"
#include "requests_in_flight.h"
#include "shared_rows.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// The program's main window as the host makes it: once its close gets through, the host ends the program's root, and
// the closer with it, inside the close itself, under the closer's own frames.
class HostWindow final : public QWidget
{
public:
    std::function<void()> endsTheProgram;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        QWidget::closeEvent(event);
        if (endsTheProgram)
            std::exchange(endsTheProgram, {})();
    }
};

// Reads what the stack lacks at the moment the close reaches the window itself, past the program's own guard.
class EndOfTheProgram final : public QObject
{
public:
    EndOfTheProgram(ClosingMidSave &test, const SavingPage &row) : m_test(test), m_row(row) {}

    [[nodiscard]] const std::optional<QStringList> &missingAtTheEnd() const { return m_missing; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            m_missing = m_row.missing(m_test);
        return false;
    }

private:
    ClosingMidSave &m_test;
    const SavingPage &m_row;
    std::optional<QStringList> m_missing;
};

// The program's main window, its close and its sign-out guarded as the program guards them, over the work the
// program counts on the shop's client; in it, a page whose save runs while one request of it is held back.
class LeavingTheProgramMidSave : public ClosingMidSave
{
protected:
    void SetUp() override
    {
        ClosingMidSave::SetUp();
        if (noStack())
            return;
        window.resize(1000, 900);
        units = UnitsInFlight::over(*client);
        sl().registerSingleton<UnitsInFlight>(units);
        closer = std::make_unique<ProgramCloser>(&window, units, patience);
        window.endsTheProgram = [this] { closer.reset(); };
    }

    void TearDown() override
    {
        // A page that is a window of its own does not go with the main window.
        delete m_page.data();
        ClosingMidSave::TearDown();
    }

    // Opens the row's page in the window and starts its save, held at the row's request.
    void startSaving(const SavingPage &row)
    {
        m_page = row.open(*this, &window);
        ASSERT_TRUE(m_page);
        window.show();
        ASSERT_TRUE(waitForRequestsToEnd(*client));
        ASSERT_NO_FATAL_FAILURE(saveHeld(row, row.refusedWith, row.timesOut));
    }

    // Starts the page's save as its user does, held at the row's request, which is refused with the status once
    // let go (none lets it go on), or left unanswered until the client gives up on it.
    void saveHeld(const SavingPage &row, int refusedWith = 0, bool timesOut = false)
    {
        relay->setRules([held = row.closesDuring, refusedWith](const QString &method, const QString &path) {
            const bool holding = (method + u' ' + path).contains(held);
            return LoopbackProxy::Rule{.failWithStatus = holding ? refusedWith : 0, .hold = holding};
        });
        const std::chrono::milliseconds timeout = client->transport().timeout();
        if (timesOut)
            client->transport().setTimeout(kShortTimeout);
        row.save(*this, m_page);
        const bool held = waitUntil([&] { return relay->holds(row.closesDuring); });
        // The requests already sent keep the time-out they were sent with.
        client->transport().setTimeout(timeout);
        relay->setRules({});
        ASSERT_TRUE(held) << "never asked: " << row.closesDuring.toStdString();
    }

    // The held request fails: refused as the row says, or, when it times out, once the client gave up on it.
    void failTheHeldRequest(const SavingPage &row)
    {
        if (!row.timesOut)
            relay->releaseHeld();
    }

    static inline const QString kProgramStays = u"Un salvataggio non è arrivato: il programma resta aperto."_s;
    static inline const QString kSessionStays = u"Un salvataggio non è arrivato: la sessione resta aperta."_s;

    // The window says on its own, at its top, why it stays, beside whatever the page says at the bottom.
    void expectTheWindowSaysWhyItStays(const QString &why)
    {
        QString said;
        EXPECT_TRUE(waitUntil([&] {
            const SnackBar *bar = SnackBar::current(&window, SnackBar::Edge::top);
            said = bar && bar->isVisible() ? bar->text() : QString();
            return !said.isEmpty();
        })) << "the window stayed saying nothing";
        EXPECT_EQ(said.toStdString(), why.toStdString());
    }

    // The page tells of its failed save as it would with no close: in a bar of the window, its edits kept for
    // another try; the window says why it stays.
    void expectTheFailureShown(const SavingPage &row, const QString &why)
    {
        const QString expected = row.timesOut ? kServerTimeoutText : kServerFaultText;
        QString shown;
        EXPECT_TRUE(waitUntil([&] {
            const SnackBar *bar = m_page ? SnackBar::current(m_page) : nullptr;
            shown = bar ? bar->text() : QString();
            return shown.contains(expected);
        })) << "shown: "
            << shown.toStdString();
        // The request given up on never reaches the stack.
        relay->dropHeld();
        ASSERT_FALSE(closedTheWindow()) << "the program ended over a save that did not arrive, lacking: "
                                        << m_end->missingAtTheEnd()->join(u", "_s).toStdString();
        // The close hears of the failure once the unit has handed it over.
        EXPECT_TRUE(waitUntil([&] { return !closer->savingNotice(); }));
        EXPECT_TRUE(window.isVisible()) << "the program closed over a save that did not arrive";
        EXPECT_TRUE(m_page && m_page->isVisible()) << "the page went with its edits";
        EXPECT_EQ(closer->closeAnywayQuestion(), nullptr);
        expectTheWindowSaysWhyItStays(why);
        EXPECT_TRUE(SnackBar::current(m_page)) << "the window's word took the place of the page's";
    }

    // A short time-out, for a save whose write the relay keeps unanswered: the client's own would take 30 s.
    static constexpr std::chrono::milliseconds kShortTimeout{3000};

    // Closes the window while the row's save runs: it stays, saying that it saves. What the stack lacks of the save
    // is read at the very moment the close reaches the window itself, past the program's own guard.
    void closeWhileSaving(const SavingPage &row)
    {
        m_end = std::make_unique<EndOfTheProgram>(*this, row);
        window.installEventFilter(m_end.get());
        ASSERT_NO_FATAL_FAILURE(startSaving(row));
        window.close();
        expectSavingNotice();
        EXPECT_TRUE(window.isVisible()) << "the window closed with the save on its way";
        EXPECT_FALSE(closedTheWindow());
    }

    [[nodiscard]] bool closedTheWindow() const { return m_end && m_end->missingAtTheEnd(); }

    // The window closes once the whole unit of the row's save arrived.
    void expectClosedWithTheWholeUnit()
    {
        EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
        ASSERT_TRUE(closedTheWindow()) << "the window never closed";
        EXPECT_EQ(m_end->missingAtTheEnd()->join(u", "_s).toStdString(), "");
        EXPECT_TRUE(waitForRequestsToEnd(*client));
    }

    // Signs out of the program's session, its sign-out guarded as the program guards it, while the row's save runs:
    // the window says that it saves, and the session stays. What the stack lacks of the save is read at the very
    // moment the session ends.
    void signOutWhileSaving(const SavingPage &row)
    {
        signedIn = signedInSession();
        closer->guardSignOutOf(*signedIn);
        QObject::connect(signedIn.get(), &StateHolder::changed, &window, [this, &row] {
            if (signedIn->state().status == SessionStatus::unauthenticated && !m_missingAtSignOut)
                m_missingAtSignOut = row.missing(*this);
        });
        ASSERT_NO_FATAL_FAILURE(startSaving(row));
        // As the settings page's "Logout" does.
        launch(signedIn->signOut());
        expectSavingNotice();
        EXPECT_EQ(signedIn->state().status, SessionStatus::authenticated) << "signed out with the save on its way";
        EXPECT_FALSE(endedTheSession());
    }

    [[nodiscard]] bool endedTheSession() const { return m_missingAtSignOut.has_value(); }

    // The session ends once the whole unit of the row's save arrived.
    void expectSignedOutWithTheWholeUnit()
    {
        EXPECT_TRUE(waitUntil([&] { return signedIn->state().status == SessionStatus::unauthenticated; }));
        ASSERT_TRUE(m_missingAtSignOut) << "never signed out";
        EXPECT_EQ(m_missingAtSignOut->join(u", "_s).toStdString(), "");
        EXPECT_EQ(closer->savingNotice(), nullptr);
        EXPECT_TRUE(window.isVisible()) << "signing out leaves the program open";
        EXPECT_TRUE(waitForRequestsToEnd(*client));
    }

    // The window says that it saves, as long as it waits.
    void expectSavingNotice()
    {
        EXPECT_TRUE(waitUntil([&] { return closer->savingNotice() != nullptr; }));
        const auto *text = window.findChild<QLabel *>(u"programSavingText"_s);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->isVisible());
        EXPECT_EQ(text->text(), u"Salvataggio in corso..."_s);
    }

    HostWindow window;
    std::shared_ptr<UnitsInFlight> units;
    // The closer's time, moved by hand to the moment it asks whether to close all the same.
    std::shared_ptr<ManualClock> patience = std::make_shared<ManualClock>();
    std::unique_ptr<ProgramCloser> closer;
    // The program's session, once a row signs out.
    std::shared_ptr<SessionCubit> signedIn;

private:
    QPointer<QWidget> m_page;
    std::unique_ptr<EndOfTheProgram> m_end;
    std::optional<QStringList> m_missingAtSignOut;
};

// The program's main window closed while a save runs on one of its pages: the window stays, saying that it saves,
// and the program ends only once the save has ended. The check is made at the very moment the window closes, when
// the program would end.
class ClosingTheProgramMidSave : public LeavingTheProgramMidSave
{};

TEST_P(ClosingTheProgramMidSave, TheWholeUnitArrivesBeforeTheProgramEnds)
{
    ASSERT_NO_FATAL_FAILURE(closeWhileSaving(GetParam()));
    relay->releaseHeld();
    expectClosedWithTheWholeUnit();
}

// The user signed out while a save runs: the window says that it saves, and the session ends only once the save
// has ended, which would otherwise go on without it and be refused halfway. The check is made at the very moment
// the session ends.
class SigningOutMidSave : public LeavingTheProgramMidSave
{};

TEST_P(SigningOutMidSave, TheWholeUnitArrivesBeforeTheSessionEnds)
{
    const SavingPage &row = GetParam();
    ASSERT_NO_FATAL_FAILURE(signOutWhileSaving(row));

    relay->releaseHeld();
    expectSignedOutWithTheWholeUnit();
}

// The shop owner's new note in the editor of the program's main window, typed.
class LeavingWhileANoteIsTyped : public LeavingTheProgramMidSave
{
protected:
    static constexpr auto kTyped = "Ritirare il Pixel di Rossi";

    // The shop owner's new note in the editor, over the program's notes holder.
    NoteFormScreen *noteEditor()
    {
        const QString owner = tenant.staffId;
        auto repository = std::make_shared<NotesRepository>(client, company, [owner] { return std::optional(owner); });
        m_notes = std::make_shared<NotesCubit>(
            NotesCubit::over(repository, company, [owner] { return std::optional(owner); }));
        const std::shared_ptr<NotesCubit> notes = m_notes;
        NoteEditor::Writes writes{.save = [notes](NoteModel note) { notes->saveNote(std::move(note)); },
                                  .remove = [notes](QString id) { notes->deleteNote(std::move(id)); }};
        return new NoteFormScreen(
            programRouter(&window, {}), NoteModel::empty(tenant.companyId, owner), tenant.companyId, std::move(writes),
            [](QStringList) -> QCoro::Task<std::vector<StaffMemberModel>> { co_return {}; }, Clock::system(), &window);
    }

    // What the stack lacks of the typed note.
    static QStringList noteStored(ClosingMidSave &test)
    {
        const QJsonArray notes = test.rowsOf(u"notes"_s, u"company_id"_s, test.tenant.companyId);
        if (std::none_of(notes.begin(), notes.end(),
                         [](const QJsonValue &row) { return row[u"title"_s].toString() == QString::fromUtf8(kTyped); }))
            return {u"the typed note"_s};
        return {};
    }

    // The note typed as its user types it.
    static void type(ClosingMidSave &, QWidget *editor)
    {
        QTest::keyClicks(editor->findChild<QLineEdit *>(u"noteTitle"_s), QString::fromUtf8(kTyped));
    }

    [[nodiscard]] const NotesCubit &notes() const { return *m_notes; }

private:
    std::shared_ptr<NotesCubit> m_notes;
};

// The program's main window closed while text typed in a note waits for the typing pause to be written: the text
// is written before the program ends, as a save already on its way is.
class ClosingTheProgramWhileANoteIsTyped : public LeavingWhileANoteIsTyped
{};

TEST_F(ClosingTheProgramWhileANoteIsTyped, TheTextIsStoredBeforeTheProgramEnds)
{
    const SavingPage note{.name = "NoteTypedJustBeforeTheClose", .missing = noteStored};
    EndOfTheProgram end(*this, note);
    window.installEventFilter(&end);
    NoteFormScreen *editor = noteEditor();
    window.show();
    ASSERT_TRUE(waitForRequestsToEnd(*client));
    type(*this, editor);

    window.close();
    expectSavingNotice();
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    ASSERT_TRUE(end.missingAtTheEnd()) << "the window never closed";
    EXPECT_EQ(end.missingAtTheEnd()->join(u", "_s).toStdString(), "");
    EXPECT_TRUE(waitForRequestsToEnd(*client));
}

// The user signed out while a note's edit is written, and the write is never answered: at 20 s the user is asked
// whether to sign out all the same, and while asked the client gives up on the write. The question goes, the session
// stays signed in, the window says why, and the notes tell the failure as they tell any failed save of a note.
class SigningOutWhileANoteIsTyped : public LeavingWhileANoteIsTyped
{};

TEST_F(SigningOutWhileANoteIsTyped, AnEditThatTimesOutKeepsTheSessionSayingWhy)
{
    const SavingPage edit{.name = "NoteEditTimingOutDuringTheSignOut",
                          .open = [this](ClosingMidSave &, QWidget *) -> QWidget * { return noteEditor(); },
                          .save = type,
                          .closesDuring = u"POST /rest/v1/rpc/save_note"_s,
                          .missing = noteStored,
                          .timesOut = true};
    ASSERT_NO_FATAL_FAILURE(signOutWhileSaving(edit));
    ModalScript question({[](QDialog &asked) {
        // Only a bound: a question left open by a failure nobody heard ends the test.
        QTimer::singleShot(std::chrono::seconds(20), &asked, &QDialog::reject);
    }});
    patience->advance(ProgramCloser::kPatience);
    EXPECT_EQ(question.dialogsSeen(), 1);
    relay->dropHeld();

    expectTheWindowSaysWhyItStays(kSessionStays);
    EXPECT_EQ(closer->closeAnywayQuestion(), nullptr);
    EXPECT_EQ(closer->savingNotice(), nullptr);
    EXPECT_EQ(signedIn->state().status, SessionStatus::authenticated) << "signed out over the edit that did not arrive";
    EXPECT_FALSE(endedTheSession());
    EXPECT_EQ(notes().state().status, ListStatus::error);
    EXPECT_TRUE(notes().state().error.contains(kServerTimeoutText)) << notes().state().error.toStdString();
}

// The ticket's or the order's alternative number, written back to the customer after the record, refused while the
// close or the sign-out waits. The form lets that write fail and calls its record saved; but what was typed did not
// all arrive, so the program stays open, or the session signed in, and the window says why, as the form does not.
class LeavingOverARefusedAlternativeNumber : public LeavingTheProgramMidSave
{
protected:
    // The record is stored; only the number written back is missing.
    void expectOnlyTheNumberMissing()
    {
        EXPECT_TRUE(waitForRequestsToEnd(*client));
        EXPECT_EQ(GetParam().missing(*this).join(u", "_s).toStdString(), "the customer's alternative number");
    }
};

TEST_P(LeavingOverARefusedAlternativeNumber, TheProgramStaysOpenSayingWhy)
{
    ASSERT_NO_FATAL_FAILURE(closeWhileSaving(GetParam()));
    relay->releaseHeld();
    expectTheWindowSaysWhyItStays(kProgramStays);
    EXPECT_EQ(closer->savingNotice(), nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(closedTheWindow());
    expectOnlyTheNumberMissing();
}

TEST_P(LeavingOverARefusedAlternativeNumber, TheSessionStaysSignedInSayingWhy)
{
    ASSERT_NO_FATAL_FAILURE(signOutWhileSaving(GetParam()));
    relay->releaseHeld();
    expectTheWindowSaysWhyItStays(kSessionStays);
    EXPECT_EQ(closer->savingNotice(), nullptr);
    EXPECT_EQ(signedIn->state().status, SessionStatus::authenticated);
    EXPECT_FALSE(endedTheSession());
    expectOnlyTheNumberMissing();
}

const SavingPage kQuickProduct{"QuickProductWhileTheBrandsAreRead", quickProductDialog, createProduct,
                               u"GET /rest/v1/brands"_s, productStored};
// A save the close waited for fails, refused by the backend or given up on by the client: the program stays open,
// the page telling of the failure with its edits kept, as it would with no close. The user then saves again and
// closes again; the close waits for that save, and the program ends with the record stored once. The failure comes
// after the user chose to wait at 20 s, or while the question whether to close all the same is still asked.
class ClosingTheProgramOverAFailedSave : public LeavingTheProgramMidSave
{
protected:
    enum class Moment { afterTheUserChoseToWait, whileTheUserIsAsked };

    void closeOverAFailedSave(Moment moment)
    {
        const SavingPage &row = GetParam();
        ASSERT_NO_FATAL_FAILURE(closeWhileSaving(row));
        ModalScript question({[&](QDialog &asked) {
            // Only a bound: a question left open by a failure nobody heard ends the row.
            QTimer::singleShot(std::chrono::seconds(20), &asked, &QDialog::reject);
            if (moment == Moment::afterTheUserChoseToWait)
                static_cast<ConfirmDialog &>(asked).cancelButton()->click();
            else
                failTheHeldRequest(row);
        }});
        patience->advance(ProgramCloser::kPatience);
        EXPECT_EQ(question.dialogsSeen(), 1);
        if (moment == Moment::afterTheUserChoseToWait)
            failTheHeldRequest(row);
        ASSERT_NO_FATAL_FAILURE(expectTheFailureShown(row, kProgramStays));

        ASSERT_NO_FATAL_FAILURE(saveHeld(row));
        window.close();
        expectSavingNotice();
        relay->releaseHeld();
        expectClosedWithTheWholeUnit();
    }
};

TEST_P(ClosingTheProgramOverAFailedSave, FailingAfterTheUserChoseToWait)
{
    closeOverAFailedSave(Moment::afterTheUserChoseToWait);
}

TEST_P(ClosingTheProgramOverAFailedSave, FailingWhileTheUserIsStillAsked)
{
    closeOverAFailedSave(Moment::whileTheUserIsAsked);
}

// The sign-out waited for a save that fails: the session stays, the page telling of the failure; signing out again
// after another save waits for it, and the session ends with the record stored once.
class SigningOutOverAFailedSave : public LeavingTheProgramMidSave
{};

TEST_P(SigningOutOverAFailedSave, TheSessionStaysAndThePageTellsTheFailure)
{
    const SavingPage &row = GetParam();
    ASSERT_NO_FATAL_FAILURE(signOutWhileSaving(row));
    failTheHeldRequest(row);
    ASSERT_NO_FATAL_FAILURE(expectTheFailureShown(row, kSessionStays));
    EXPECT_EQ(signedIn->state().status, SessionStatus::authenticated) << "signed out over the failed save";
    EXPECT_FALSE(endedTheSession());

    ASSERT_NO_FATAL_FAILURE(saveHeld(row));
    launch(signedIn->signOut());
    expectSavingNotice();
    relay->releaseHeld();
    expectSignedOutWithTheWholeUnit();
}

// The row's save refused by the backend once let go, or never answered until the client gives up on it.
SavingPage refused(SavingPage row, const char *name)
{
    row.name = name;
    row.refusedWith = 503;
    return row;
}

SavingPage timingOut(SavingPage row, const char *name)
{
    row.name = name;
    row.timesOut = true;
    return row;
}

const SavingPage kTask{"TaskFormWhileTheTaskIsWritten", taskForm, saveTask, u"POST /rest/v1/rpc/create_task"_s,
                       taskStored};
const SavingPage kStore{"StoreFormWhileTheNewStoreIsWritten", storeForm, saveStore, u"POST /rest/v1/stores"_s,
                        storeStored};
const SavingPage kShipment{"ShippingSheetWhileTheShipmentIsStored", shippingSheet, ship,
                           u"POST /rest/v1/shipping_documents"_s, shippedAndPrinted};
const SavingPage kFilesCard{"FilesCardWhileThePhotoIsUploaded", filesCard, addPhoto, u"POST /storage/v1/object/"_s,
                            photoStored};
const SavingPage kNewCustomer{"NewCustomerFormWhileTheCustomerIsWritten", newCustomerForm, saveCustomer,
                              u"POST /rest/v1/customers"_s, customerWithItsFile};

INSTANTIATE_TEST_SUITE_P(Program, ClosingTheProgramMidSave,
                         ::testing::Values(SavingPage{"ShippingSheetWhileTheNumberIsDrawn", shippingSheet, ship,
                                                      u"/rest/v1/rpc/get_next_sequence"_s, shippedAndPrinted},
                                           kShipment, kFilesCard, kNewCustomer,
                                           SavingPage{"NewCustomerFormWhileItsFileIsUploaded", newCustomerForm,
                                                      saveCustomer, u"POST /storage/v1/object/"_s, customerWithItsFile},
                                           // The program's store list ends with the program: the stack alone
                                           // is looked at.
                                           kStore,
                                           SavingPage{"PhotoRotationWhileThePhotoIsRead", storedPhoto, rotatePhoto,
                                                      u"GET /storage/v1/object/"_s, photoRotated},
                                           kTask, kQuickProduct),
                         rowName);

INSTANTIATE_TEST_SUITE_P(Program, SigningOutMidSave, ::testing::Values(kFilesCard, kNewCustomer, kQuickProduct),
                         rowName);

// A task written by a function of the stack, a new customer, a record form's save (the store's) and a unit of work
// (the shipment's), each refused and timed out.
INSTANTIATE_TEST_SUITE_P(Program, ClosingTheProgramOverAFailedSave,
                         ::testing::Values(refused(kTask, "TaskRefused"), timingOut(kTask, "TaskTimedOut"),
                                           refused(kNewCustomer, "NewCustomerRefused"),
                                           timingOut(kNewCustomer, "NewCustomerTimedOut"),
                                           refused(kStore, "StoreRefused"), timingOut(kStore, "StoreTimedOut"),
                                           refused(kShipment, "ShipmentRefused"),
                                           timingOut(kShipment, "ShipmentTimedOut")),
                         rowName);

INSTANTIATE_TEST_SUITE_P(Program, LeavingOverARefusedAlternativeNumber,
                         ::testing::Values(SavingPage{.name = "TicketFormsNumber",
                                                      .open = ticketForm,
                                                      .save = saveTicket,
                                                      .closesDuring = u"PATCH /rest/v1/customers"_s,
                                                      .missing = storedWithNumber,
                                                      .refusedWith = 503},
                                           SavingPage{.name = "OrderFormsNumber",
                                                      .open = newOrderForm,
                                                      .save = createOrder,
                                                      .closesDuring = u"PATCH /rest/v1/customers"_s,
                                                      .missing = storedWithReceiptAndNumber,
                                                      .refusedWith = 503}),
                         rowName);

INSTANTIATE_TEST_SUITE_P(Program, SigningOutOverAFailedSave,
                         ::testing::Values(refused(kNewCustomer, "NewCustomerRefused"),
                                           timingOut(kTask, "TaskTimedOut")),
                         rowName);

} // namespace
} // namespace korvan::testing

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/lifecycle/units_in_flight.h"
#include "core/root/program_closer.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/notes/blocs/notes_cubit.h"
#include "features/notes/data/notes_repository.h"
#include "features/notes/ui/note_form_screen.h"

#include "closing_mid_save.h"
#include "requests_in_flight.h"
#include "shared_rows.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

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
        closer = std::make_unique<ProgramCloser>(&window, units);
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
        relay->setRules([held = row.closesDuring](const QString &method, const QString &path) {
            return LoopbackProxy::Rule{.hold = (method + u' ' + path).contains(held)};
        });
        row.save(*this, m_page);
        ASSERT_TRUE(waitUntil([&] { return relay->holds(row.closesDuring); }))
            << "never asked: " << row.closesDuring.toStdString();
        relay->setRules({});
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

    QWidget window;
    std::shared_ptr<UnitsInFlight> units;
    std::unique_ptr<ProgramCloser> closer;

private:
    QPointer<QWidget> m_page;
};

// The program's main window closed while a save runs on one of its pages: the window stays, saying that it saves,
// and the program ends only once the save has ended. The check is made at the very moment the window closes, when
// the program would end.
class ClosingTheProgramMidSave : public LeavingTheProgramMidSave
{};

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

TEST_P(ClosingTheProgramMidSave, TheWholeUnitArrivesBeforeTheProgramEnds)
{
    const SavingPage &row = GetParam();
    EndOfTheProgram end(*this, row);
    window.installEventFilter(&end);
    ASSERT_NO_FATAL_FAILURE(startSaving(row));

    window.close();
    expectSavingNotice();
    EXPECT_TRUE(window.isVisible()) << "the window closed with the save on its way";
    EXPECT_FALSE(end.missingAtTheEnd());

    relay->releaseHeld();
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    ASSERT_TRUE(end.missingAtTheEnd()) << "the window never closed";
    EXPECT_EQ(end.missingAtTheEnd()->join(u", "_s).toStdString(), "");
    EXPECT_TRUE(waitForRequestsToEnd(*client));
}

// The user signed out while a save runs: the window says that it saves, and the session ends only once the save
// has ended, which would otherwise go on without it and be refused halfway. The check is made at the very moment
// the session ends.
class SigningOutMidSave : public LeavingTheProgramMidSave
{};

TEST_P(SigningOutMidSave, TheWholeUnitArrivesBeforeTheSessionEnds)
{
    const SavingPage &row = GetParam();
    const std::shared_ptr<SessionCubit> signedIn = signedInSession();
    closer->guardSignOutOf(*signedIn);
    std::optional<QStringList> missingAtTheEnd;
    QObject::connect(signedIn.get(), &StateHolder::changed, &window, [&] {
        if (signedIn->state().status == SessionStatus::unauthenticated && !missingAtTheEnd)
            missingAtTheEnd = row.missing(*this);
    });
    ASSERT_NO_FATAL_FAILURE(startSaving(row));

    // As the settings page's "Logout" does.
    launch(signedIn->signOut());
    expectSavingNotice();
    EXPECT_EQ(signedIn->state().status, SessionStatus::authenticated) << "signed out with the save on its way";
    EXPECT_FALSE(missingAtTheEnd);

    relay->releaseHeld();
    EXPECT_TRUE(waitUntil([&] { return signedIn->state().status == SessionStatus::unauthenticated; }));
    ASSERT_TRUE(missingAtTheEnd) << "never signed out";
    EXPECT_EQ(missingAtTheEnd->join(u", "_s).toStdString(), "");
    EXPECT_EQ(closer->savingNotice(), nullptr);
    EXPECT_TRUE(window.isVisible()) << "signing out leaves the program open";
    EXPECT_TRUE(waitForRequestsToEnd(*client));
}

// The program's main window closed while text typed in a note waits for the typing pause to be written: the text
// is written before the program ends, as a save already on its way is.
class ClosingTheProgramWhileANoteIsTyped : public LeavingTheProgramMidSave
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

private:
    std::shared_ptr<NotesCubit> m_notes;
};

TEST_F(ClosingTheProgramWhileANoteIsTyped, TheTextIsStoredBeforeTheProgramEnds)
{
    const SavingPage note{.name = "NoteTypedJustBeforeTheClose", .missing = noteStored};
    EndOfTheProgram end(*this, note);
    window.installEventFilter(&end);
    NoteFormScreen *editor = noteEditor();
    window.show();
    ASSERT_TRUE(waitForRequestsToEnd(*client));
    QTest::keyClicks(editor->findChild<QLineEdit *>(u"noteTitle"_s), QString::fromUtf8(kTyped));

    window.close();
    expectSavingNotice();
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    ASSERT_TRUE(end.missingAtTheEnd()) << "the window never closed";
    EXPECT_EQ(end.missingAtTheEnd()->join(u", "_s).toStdString(), "");
    EXPECT_TRUE(waitForRequestsToEnd(*client));
}

const SavingPage kQuickProduct{"QuickProductWhileTheBrandsAreRead", quickProductDialog, createProduct,
                               u"GET /rest/v1/brands"_s, productStored};
const SavingPage kFilesCard{"FilesCardWhileThePhotoIsUploaded", filesCard, addPhoto, u"POST /storage/v1/object/"_s,
                            photoStored};
const SavingPage kNewCustomer{"NewCustomerFormWhileTheCustomerIsWritten", newCustomerForm, saveCustomer,
                              u"POST /rest/v1/customers"_s, customerWithItsFile};

INSTANTIATE_TEST_SUITE_P(Program, ClosingTheProgramMidSave,
                         ::testing::Values(SavingPage{"ShippingSheetWhileTheNumberIsDrawn", shippingSheet, ship,
                                                      u"/rest/v1/rpc/get_next_sequence"_s, shippedAndPrinted},
                                           SavingPage{"ShippingSheetWhileTheShipmentIsStored", shippingSheet, ship,
                                                      u"POST /rest/v1/shipping_documents"_s, shippedAndPrinted},
                                           kFilesCard, kNewCustomer,
                                           SavingPage{"NewCustomerFormWhileItsFileIsUploaded", newCustomerForm,
                                                      saveCustomer, u"POST /storage/v1/object/"_s, customerWithItsFile},
                                           // The program's store list ends with the program: the stack alone
                                           // is looked at.
                                           SavingPage{"StoreFormWhileTheNewStoreIsWritten", storeForm, saveStore,
                                                      u"POST /rest/v1/stores"_s, storeStored},
                                           SavingPage{"PhotoRotationWhileThePhotoIsRead", storedPhoto, rotatePhoto,
                                                      u"GET /storage/v1/object/"_s, photoRotated},
                                           SavingPage{"TaskFormWhileTheTaskIsWritten", taskForm, saveTask,
                                                      u"POST /rest/v1/rpc/create_task"_s, taskStored},
                                           kQuickProduct),
                         rowName);

INSTANTIATE_TEST_SUITE_P(Program, SigningOutMidSave, ::testing::Values(kFilesCard, kNewCustomer, kQuickProduct),
                         rowName);

} // namespace
} // namespace korvan::testing

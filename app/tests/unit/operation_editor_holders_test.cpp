/*
 * Drives the operation editor against fakes and checks when it writes, what it writes and what its
 * state shows meanwhile. Tests edit through the cubit, move a fake clock to reach the automatic
 * save, then answer or fail the pending write by its number; sent holds the written operations in
 * the same order and deleted the removed ids. A write stays open until it is answered, so a test
 * can edit, save or discard during it. An automatic save is due 1.5 seconds after the last edit,
 * and a tick each minute picks up what that one missed.
 */
#include "fake_operation_editor.h"

#include "core/data/app_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using testing::letAnswersArrive;
using testing::PendingAnswers;
using testing::settle;

// Two calls with the same arguments give equal lines, which the comparisons of whole lists below
// rely on.
OperationDetailModel line(const QString &id, OperationType type = OperationType::al, int quantity = 1)
{
    return testing::detailLine(id, type, quantity);
}

// GoogleTest builds a new fixture for each test, so the counts of writes and removals start afresh
// and write 0 is the first of that test.
class OperationEditorTest : public ::testing::Test, protected testing::FakeOperationEditor
{
protected:
    // Without an operation and without an id, initForm creates a new row. The end of loading
    // doesn't mean success: the editor may come back in failure, so a test that needs it ready has
    // to check the status.
    std::shared_ptr<OperationFormCubit> openNew()
    {
        auto cubit = newEditor();
        (void)cubit->initForm(std::nullopt, std::nullopt);
        settle([&] { return cubit->state().status != OperationFormStatus::loading; });
        return cubit;
    }

    // A new editor whose row stays on its way until the test answers `creations`.
    std::shared_ptr<OperationFormCubit> openWhileTheRowIsOnItsWay(PendingAnswers<OperationModel> &creations)
    {
        OperationFormSources slowCreation = services();
        // Holds creations by reference, so the caller has to declare it before the editor, as the
        // tests do.
        slowCreation.createNewOperation = [&creations](QString, StoreModel) { return creations.next(); };
        auto cubit = std::make_shared<OperationFormCubit>(slowCreation, anna, std::nullopt);
        (void)cubit->initForm(std::nullopt, std::nullopt);
        return cubit;
    }
};

TEST_F(OperationEditorTest, ANewOperationGetsItsRowAtOnceWithTheCreatorsName)
{
    const auto cubit = openNew();
    EXPECT_EQ(cubit->state().status, OperationFormStatus::ready);
    EXPECT_TRUE(cubit->state().isNew);
    EXPECT_EQ(cubit->state().operation.id, u"op1"_s);
    EXPECT_EQ(cubit->state().operation.staffDisplayName, u"Anna"_s);
    EXPECT_FALSE(cubit->state().hasUnsavedChanges);
    // The draft counts as untouched until the first edit, even though its row already exists and
    // has an id.
    EXPECT_TRUE(cubit->isUntouchedDraft());
    cubit->set(&OperationModel::note, u"x"_s);
    EXPECT_FALSE(cubit->isUntouchedDraft());
}

TEST_F(OperationEditorTest, WithoutAStoreOrACreatorTheEditorFailsToStart)
{
    // Store and creator are taken away one at a time: the store comes back before the second
    // editor is built, so that failure is due to the missing creator alone.
    store.reset();
    EXPECT_TRUE(openNew()->state().errorMessage->startsWith(u"Errore inizializzazione form: "_s));
    store = StoreModel{.id = u"s1"_s};
    auto nobody = std::make_shared<OperationFormCubit>(services(), std::nullopt, std::nullopt);
    (void)nobody->initForm(std::nullopt, std::nullopt);
    settle([&] { return nobody->state().status == OperationFormStatus::failure; });
    EXPECT_EQ(nobody->state().status, OperationFormStatus::failure);
    EXPECT_TRUE(nobody->state().errorMessage->startsWith(u"Errore inizializzazione form: "_s));
}

// Opened by its id, the editor reads the operation through its form, which then follows every edit the
// editor takes; what the fields type comes back to the editor as its own edit.
TEST_F(OperationEditorTest, AStoredOperationIsReadThroughTheFormWhichFollowsTheEditor)
{
    OperationModel stored;
    stored.id = u"op9"_s;
    stored.note = u"ICCID 8939"_s;
    stored.reference = u"Rif. 12"_s;
    struct Case
    {
        const char *name;
        std::function<void(PendingAnswers<std::optional<OperationModel>> &)> answer;
        OperationFormStatus status;
        std::optional<QString> note;
        std::optional<QString> error;
    };
    // An operation that isn't found is no failure: the editor gets ready with an empty note and no
    // error, while an exception ends in failure with its text after the prefix.
    const std::vector<Case> cases{
        {"found", [&](auto &reads) { reads.resolve(0, stored); }, OperationFormStatus::ready, u"ICCID 8939"_s, {}},
        {"not found", [](auto &reads) { reads.resolve(0, std::nullopt); }, OperationFormStatus::ready, u""_s, {}},
        {"failed",
         [](auto &reads) { reads.fail(0, std::make_exception_ptr(AppException(u"rete assente"_s))); },
         OperationFormStatus::failure,
         {},
         u"Errore inizializzazione form: Exception: rete assente"_s},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Declared before the cubit, so it is destroyed after the cubit that reads through it.
        PendingAnswers<std::optional<OperationModel>> reads;
        OperationFormSources slowRead = services();
        slowRead.getOperationById = [&reads](QString id) {
            EXPECT_EQ(id, u"op9"_s);
            return reads.next();
        };
        auto cubit = std::make_shared<OperationFormCubit>(slowRead, anna, std::nullopt);
        (void)cubit->initForm(std::nullopt, u"op9"_s);
        EXPECT_EQ(cubit->state().status, OperationFormStatus::loading);
        EXPECT_EQ(cubit->form().state().status, FormStatus::loading);
        each.answer(reads);
        ASSERT_TRUE(settle([&] { return cubit->state().status != OperationFormStatus::loading; }));
        EXPECT_EQ(cubit->state().status, each.status);
        EXPECT_EQ(cubit->state().errorMessage, each.error);
        // The failed case expects no note and stops here, since there is no operation to edit.
        if (!each.note)
            continue;
        EXPECT_EQ(cubit->state().operation.note, *each.note);
        EXPECT_EQ(cubit->form().state().value, cubit->state().operation);
        EXPECT_FALSE(cubit->state().hasUnsavedChanges);

        // First an edit made on the editor must show up in the form, then one made on the form
        // must show up in the editor and count as unsaved.
        cubit->set(&OperationModel::status, OperationStatus::success);
        EXPECT_EQ(cubit->form().state().value, cubit->state().operation) << "the form follows the editor";
        cubit->form().set(&OperationModel::reference, u"dal campo"_s);
        EXPECT_EQ(cubit->state().operation.reference, u"dal campo"_s) << "the fields' text is the editor's edit";
        EXPECT_TRUE(cubit->state().hasUnsavedChanges);
    }
}

TEST_F(OperationEditorTest, TenQuickEditsSaveOnceOneAndAHalfSecondsAfterTheLast)
{
    const auto cubit = openNew();
    const QString typed = u"IBAN IT60X"_s;
    for (int i = 1; i <= typed.size(); ++i) {
        cubit->set(&OperationModel::note, typed.left(i));
        clock->advance(100ms);
    }
    EXPECT_TRUE(cubit->state().hasUnsavedChanges);
    // Each edit restarts the delay. The loop already moved 100 ms past the last character, so 1399
    // ms more makes 1499, still too early, and one more reaches 1500.
    clock->advance(1399ms);
    EXPECT_EQ(updates.asked(), 0);
    clock->advance(1ms);
    ASSERT_EQ(updates.asked(), 1);
    EXPECT_EQ(sent[0].note, typed);
    EXPECT_TRUE(cubit->state().isAutoSaving);
    answer(0);
    EXPECT_FALSE(cubit->state().isAutoSaving);
    EXPECT_FALSE(cubit->state().hasUnsavedChanges);
    EXPECT_EQ(cubit->state().lastSavedAt, QDateTime(QDate(2025, 1, 15), QTime(9, 30)));
    EXPECT_EQ(cubit->state().status, OperationFormStatus::ready);
    clock->advance(60s);
    EXPECT_EQ(updates.asked(), 1) << "nothing pending, nothing written";
}

TEST_F(OperationEditorTest, AnEditDuringAnAutomaticSaveIsKeptAndWrittenByTheNextTick)
{
    const auto cubit = openNew();
    cubit->updateOperationDetailsList({line(u"a"_s)});
    clock->advance(1500ms);
    ASSERT_EQ(updates.asked(), 1);
    // While the save runs: a line changed, a line added and the note typed.
    cubit->updateOperationDetailsList({line(u"a"_s, OperationType::unica, 3), line(u"b"_s)});
    cubit->set(&OperationModel::note, u"cliente richiama"_s);
    // The delay for these edits runs out at 3 s while the first write is still open, so it starts
    // nothing.
    clock->advance(1500ms);
    EXPECT_EQ(updates.asked(), 1) << "a second automatic save never starts while one runs";
    answer(0);
    // The answer belongs to the older content, so it may neither clear the unsaved flag nor put
    // the sent lines back over the edited ones.
    EXPECT_TRUE(cubit->state().hasUnsavedChanges);
    EXPECT_EQ(cubit->state().operation.note, u"cliente richiama"_s);
    EXPECT_EQ(cubit->state().operation.details,
              (QList<OperationDetailModel>{line(u"a"_s, OperationType::unica, 3), line(u"b"_s)}));
    // 1.5 s, 1.5 s and 57 s add up to 60 s, which is when the minute's tick falls.
    clock->advance(57s);
    ASSERT_EQ(updates.asked(), 2) << "the minute's tick writes what the first save missed";
    EXPECT_EQ(sent[1].note, u"cliente richiama"_s);
    EXPECT_EQ(sent[1].details.size(), 2);
    answer(1);
    EXPECT_FALSE(cubit->state().hasUnsavedChanges);
}

TEST_F(OperationEditorTest, LinesUnchangedDuringASaveTakeTheWrittenStampsOthersStayAsEdited)
{
    OperationDetailModel writtenA = line(u"a"_s);
    writtenA.operationId = u"op1"_s;
    OperationDetailModel writtenTwin = line(u"t"_s);
    writtenTwin.operationId = u"op1"_s;
    struct Case
    {
        const char *name;
        QList<OperationDetailModel> current;
        QList<OperationDetailModel> expected;
    };
    const QList<OperationDetailModel> sentLines{line(u"a"_s), line(u"t"_s)};
    const QList<OperationDetailModel> written{writtenA, writtenTwin};
    // Current lines are compared with what was sent, and an equal one takes its written copy with
    // the operation id. A changed or added line stays as it is, a removed one isn't brought back,
    // and the current order wins over the written one.
    const std::vector<Case> cases{
        {"unchanged", sentLines, written},
        {"one changed",
         {line(u"a"_s, OperationType::fin), line(u"t"_s)},
         {line(u"a"_s, OperationType::fin), writtenTwin}},
        {"one removed", {line(u"t"_s)}, {writtenTwin}},
        {"one added", {line(u"a"_s), line(u"t"_s), line(u"n"_s)}, {writtenA, writtenTwin, line(u"n"_s)}},
        {"reordered", {line(u"t"_s), line(u"a"_s)}, {writtenTwin, writtenA}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(adoptWrittenLines(c.current, sentLines, written), c.expected) << c.name;
}

TEST_F(OperationEditorTest, AnExplicitSaveWaitsForTheRunningAutomaticSave)
{
    const auto cubit = openNew();
    cubit->set(&OperationModel::note, u"prima"_s);
    clock->advance(1500ms);
    ASSERT_EQ(updates.asked(), 1);
    (void)cubit->saveOperation(OperationStatus::waitingForAction);
    letAnswersArrive();
    // Saving shows as soon as the explicit save is asked for, even though its write has to queue.
    EXPECT_EQ(cubit->state().status, OperationFormStatus::saving);
    EXPECT_EQ(updates.asked(), 1) << "the second write waits for the first";
    answer(0);
    ASSERT_TRUE(settle([&] { return updates.asked() == 2; }));
    // An explicit save puts the operation on the dashboard and fills an empty reference, which the
    // editor then keeps; without a customer's phone that is the fixed no-reference text.
    EXPECT_TRUE(sent[1].showInDashboard);
    EXPECT_EQ(sent[1].status, OperationStatus::waitingForAction);
    EXPECT_EQ(sent[1].reference, OperationFormCubit::kNoReference);
    answer(1);
    EXPECT_EQ(cubit->state().status, OperationFormStatus::success);
    EXPECT_FALSE(cubit->state().isNew);
    EXPECT_EQ(cubit->state().operation.reference, OperationFormCubit::kNoReference);

    cubit->set(&OperationModel::note, u"dopo"_s);
    clock->advance(1500ms);
    EXPECT_EQ(updates.asked(), 3) << "after an explicit save, edits save by themselves again";
}

TEST_F(OperationEditorTest, AnEmptyReferenceIsWrittenAsTheCustomersPhoneWhileTheEditorKeepsItEmpty)
{
    const auto cubit = openNew();
    CustomerModel customer;
    customer.id = u"cu1"_s;
    customer.phoneNumber = u"3331234567"_s;
    customer.isBusiness = true;
    cubit->updateCustomer(customer);
    EXPECT_EQ(cubit->state().operation.customerId, u"cu1"_s);
    EXPECT_TRUE(cubit->state().operation.isBusiness);
    clock->advance(1500ms);
    ASSERT_EQ(updates.asked(), 1);
    // The reference is filled in just on the copy that is sent, as the phone followed by " -
    // auto". This automatic save also leaves the operation off the dashboard, unlike the explicit
    // one above.
    EXPECT_EQ(sent[0].reference, u"3331234567 - auto"_s);
    EXPECT_FALSE(sent[0].showInDashboard);
    answer(0);
    EXPECT_TRUE(cubit->state().operation.reference.isEmpty());
}

// Another customer chosen: a reference the editor made (the last customer's phone, or none to be had) is made
// again from the new one's phone; one typed by the user stays.
TEST_F(OperationEditorTest, AReferenceMadeFromTheCustomerFollowsTheCustomerChosenATypedOneStays)
{
    const auto withPhone = [](const QString &id, const QString &phone) {
        CustomerModel customer;
        customer.id = id;
        customer.phoneNumber = phone;
        return customer;
    };
    const CustomerModel teresa = withPhone(u"cu1"_s, u"3391112223"_s);
    const CustomerModel lucia = withPhone(u"cu2"_s, u"3474445556"_s);
    const CustomerModel noPhone = withPhone(u"cu3"_s, {});
    const struct
    {
        // With teresa before the change, "3391112223 - auto" is made from her phone and becomes
        // "3474445556 - auto" for lucia. An empty reference stays empty, and a chosen customer
        // without a phone empties a made one.
        QString reference;
        std::optional<CustomerModel> before;
        CustomerModel chosen;
        QString expected;
    } cases[] = {
        {{}, teresa, lucia, {}},
        {u"3391112223 - auto"_s, teresa, lucia, u"3474445556 - auto"_s},
        {u"3391112223 - auto"_s, teresa, noPhone, {}},
        {u"Nessun riferimento"_s, std::nullopt, lucia, u"3474445556 - auto"_s},
        {u"Nessun riferimento"_s, noPhone, noPhone, {}},
        {u"Pratica fibra"_s, teresa, lucia, u"Pratica fibra"_s},
        {u"3391112223 - auto"_s, lucia, teresa, u"3391112223 - auto"_s},
    };
    for (const auto &c : cases) {
        OperationModel stored;
        stored.id = u"op7"_s;
        stored.reference = c.reference;
        stored.customer = c.before;
        stored.customerId = c.before ? c.before->id : std::nullopt;
        const auto cubit = newEditor(stored);
        (void)cubit->initForm(stored, stored.id);
        cubit->updateCustomer(c.chosen);
        EXPECT_EQ(cubit->state().operation.reference, c.expected)
            << c.reference.toStdString() << " -> " << c.chosen.id->toStdString();
        EXPECT_EQ(cubit->state().operation.customerId, c.chosen.id);
    }
}

TEST_F(OperationEditorTest, AFailedAutomaticSaveKeepsTheEditsPendingAndTriesAgain)
{
    const auto cubit = openNew();
    cubit->set(&OperationModel::reference, u"R-1"_s);
    clock->advance(1500ms);
    updates.fail(0, std::make_exception_ptr(AppException(u"rete assente"_s)));
    letAnswersArrive();
    // The failure goes to autoSaveError and the editor stays ready, so editing can go on; the next
    // tick tries again, and a write that succeeds clears the error.
    EXPECT_EQ(cubit->state().autoSaveError, errorText(AppException(u"rete assente"_s)));
    EXPECT_TRUE(cubit->state().hasUnsavedChanges);
    EXPECT_EQ(cubit->state().status, OperationFormStatus::ready);
    clock->advance(60s);
    ASSERT_EQ(updates.asked(), 2);
    answer(1);
    EXPECT_FALSE(cubit->state().autoSaveError);
}

TEST_F(OperationEditorTest, DiscardRemovesOnlyTheRowThisEditorCreatedAfterTheRunningWrite)
{
    const auto cubit = openNew();
    cubit->set(&OperationModel::note, u"bozza"_s);
    clock->advance(1500ms);
    (void)cubit->discardAndExit();
    letAnswersArrive();
    EXPECT_TRUE(deleted.isEmpty()) << "the removal waits for the automatic save";
    answer(0);
    ASSERT_TRUE(settle([&] { return cubit->state().status == OperationFormStatus::discarded; }));
    EXPECT_EQ(deleted, QStringList{u"op1"_s});

    // Handed an operation that already exists, the editor drops just its own edits: no row is
    // removed and the typed note isn't written, so the count stays at the one write from the first
    // editor.
    OperationModel listed;
    listed.id = u"op9"_s;
    auto opened = std::make_shared<OperationFormCubit>(services(), anna, listed);
    (void)opened->initForm(listed, u"op9"_s);
    opened->set(&OperationModel::note, u"non scritto"_s);
    (void)opened->discardAndExit();
    letAnswersArrive();
    EXPECT_EQ(opened->state().status, OperationFormStatus::discarded);
    EXPECT_EQ(deleted, QStringList{u"op1"_s});
    EXPECT_EQ(updates.asked(), 1);
}

TEST_F(OperationEditorTest, LeavingWhileTheNewRowIsOnItsWayRemovesItOnceItArrives)
{
    PendingAnswers<OperationModel> creations;
    const auto cubit = openWhileTheRowIsOnItsWay(creations);
    ASSERT_EQ(creations.asked(), 1);
    EXPECT_TRUE(cubit->isUntouchedDraft()) << "nothing was entered while the row is on its way";
    (void)cubit->discardAndExit();
    letAnswersArrive();
    EXPECT_NE(cubit->state().status, OperationFormStatus::discarded) << "the editor waits for its row";

    // Discarding needs the id that arrives with the row; ending earlier would leave the new row
    // behind.
    OperationModel created;
    created.id = u"op1"_s;
    creations.resolve(0, created);
    ASSERT_TRUE(settle([&] { return cubit->state().status == OperationFormStatus::discarded; }));
    EXPECT_EQ(deleted, QStringList{u"op1"_s});
    EXPECT_EQ(updates.asked(), 0) << "an empty operation is never written";
}

TEST_F(OperationEditorTest, ASaveAskedWhileTheNewRowIsOnItsWayWaitsForTheRowAndWritesWhatWasTyped)
{
    PendingAnswers<OperationModel> creations;
    const auto cubit = openWhileTheRowIsOnItsWay(creations);
    ASSERT_EQ(creations.asked(), 1);
    cubit->set(&OperationModel::note, u"richiamare domani"_s);
    (void)cubit->saveOperation(OperationStatus::success);
    letAnswersArrive();
    EXPECT_EQ(updates.asked(), 0) << "nothing is written before the row has an id";
    EXPECT_EQ(cubit->state().status, OperationFormStatus::saving);

    // The arriving row holds nothing but its id, and it must not overwrite the note typed while
    // waiting.
    OperationModel created;
    created.id = u"op1"_s;
    creations.resolve(0, created);
    ASSERT_TRUE(settle([&] { return updates.asked() == 1; }));
    EXPECT_EQ(sent[0].id, u"op1"_s);
    EXPECT_EQ(sent[0].note, u"richiamare domani"_s);
    EXPECT_EQ(sent[0].status, OperationStatus::success);
    EXPECT_EQ(cubit->state().status, OperationFormStatus::saving) << "the save is still running";
    answer(0);
    EXPECT_EQ(cubit->state().status, OperationFormStatus::success);
    EXPECT_FALSE(cubit->state().hasUnsavedChanges);
    // The edit's own delay and the minute's tick both pass without a second write, because the
    // explicit save covered the note.
    clock->advance(60s);
    EXPECT_EQ(updates.asked(), 1) << "nothing left to write";
}

TEST_F(OperationEditorTest, DeletingAnOperationWithoutIdDoesNothing)
{
    auto cubit = std::make_shared<OperationFormCubit>(services(), anna, OperationModel{});
    // Attached before the call, so a state sent out along the way would be caught and not just the
    // last one.
    testing::StateRecorder recorder(*cubit);
    (void)cubit->deleteCurrentOperation();
    letAnswersArrive();
    EXPECT_TRUE(recorder.states().empty());
    EXPECT_TRUE(deleted.isEmpty());
}

} // namespace
} // namespace korvan

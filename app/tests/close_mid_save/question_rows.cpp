#include "core/widgets/page_app_bar.h"
#include "features/attachments/ui/shared_attachments_section.h"
#include "features/master_data/staff/ui/staff_picker.h"
#include "features/operations/operations_module.h"
#include "features/operations/ui/operation_form_screen.h"
#include "features/targets/data/targets_repository.h"
#include "features/targets/targets_module.h"
#include "features/targets/ui/quota_input.h"
#include "features/targets/ui/target_form_screen.h"

#include "closing_mid_save.h"
#include "modal_script.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// Pages that the end of their own save closes, each with a question or sheet of its own open over it when that
// save ends: the page closes as the router closes it, and the question must go with it, not be freed twice.

const QString kNote = u"ICCID 8939010000000000001"_s;

// A new operation of the store's member in its editor, its row stored and shown.
QWidget *operationEditor(ClosingMidSave &test, QWidget *host)
{
    AppRouter &router = test.programRouter(host, operationsModule().routes);
    StaffMemberModel acting;
    acting.id = test.tenant.staffId;
    acting.name = u"Commessa"_s;
    router.pushNamed(u"operation-form"_s, {{u"id"_s, u"new"_s}}, {}, RouteExtra(NewRecordExtra{acting}));
    auto *editor = qobject_cast<OperationFormScreen *>(router.currentPage());
    EXPECT_NE(editor, nullptr);
    EXPECT_TRUE(waitUntil([&] {
        return test.rowsOf(u"operations"_s, u"company_id"_s, test.tenant.companyId).size() == 1 &&
               editor->appBar()->title().startsWith(u"Addetto selezionato: "_s);
    }));
    return editor;
}

// A note typed in "Note Interne", then "Salva e chiudi" at once, before the automatic save would write the note; the
// operation has no lines, so the editor first asks whether to save it all the same.
void saveAndClose(ClosingMidSave &, QWidget *page)
{
    QTest::keyClicks(static_cast<OperationFormScreen *>(page)->noteField(), kNote);
    ModalScript saveAnyway({[](QDialog &question) {
        for (QPushButton *button : question.findChildren<QPushButton *>()) {
            if (button->text() == u"Salva e chiudi comunque"_s)
                button->click();
        }
    }});
    static_cast<OperationFormScreen *>(page)->saveAndCloseButton()->click();
}

// ← before the save answers: "Modifiche non salvate" opens and waits.
void leaveQuestion(ClosingMidSave &test, QWidget *page)
{
    auto *editor = static_cast<OperationFormScreen *>(page);
    test.letTheSaveEndUnder([editor] { editor->appBar()->backButton()->click(); });
}

// "Aggiungi File" before the save answers: the system's file dialog opens over the page and waits.
void filePicker(ClosingMidSave &test, QWidget *page)
{
    QPushButton *add = static_cast<OperationFormScreen *>(page)->filesCard()->addFilesButton();
    test.letTheSaveEndUnder([add] { add->click(); });
}

QStringList noteStored(ClosingMidSave &test)
{
    const QJsonArray rows = test.rowsOf(u"operations"_s, u"company_id"_s, test.tenant.companyId);
    if (rows.size() != 1 || rows.first()[u"note"_s].toString() != kNote)
        return {u"the operation's note"_s};
    return {};
}

// A new target of the store in its editor, a quota typed.
QWidget *targetEditor(ClosingMidSave &test, QWidget *host)
{
    AppRouter &router = test.programRouter(host, targetsModule().routes);
    router.pushNamed(u"target-form"_s);
    auto *editor = qobject_cast<TargetFormScreen *>(router.currentPage());
    EXPECT_NE(editor, nullptr);
    EXPECT_TRUE(waitUntil([&] { return editor->storeInput(0, 0)->edit()->isVisibleTo(editor); }));
    QTest::keyClicks(editor->storeInput(0, 0)->edit(), u"10"_s);
    return editor;
}

void saveTarget(ClosingMidSave &, QWidget *page)
{
    static_cast<TargetFormScreen *>(page)->saveButton()->click();
}

// The month picker, opened while the target is written.
void monthPicker(ClosingMidSave &test, QWidget *page)
{
    auto *month = page->findChild<QPushButton *>(u"targetMonthButton"_s);
    test.letTheSaveEndUnder([month] { month->click(); });
}

QStringList targetStored(ClosingMidSave &test)
{
    const std::vector<TargetModel> stored =
        runTask(TargetsRepository(test.client, test.company).getStoreTargets(std::nullopt));
    if (stored.size() != 1)
        return {u"the store's target"_s};
    return {};
}

INSTANTIATE_TEST_SUITE_P(UnderAQuestion, ClosingMidSave,
                         ::testing::Values(SavingPage{.name = "OperationEditorWhileItsLeaveQuestionWaits",
                                                      .open = operationEditor,
                                                      .save = saveAndClose,
                                                      .closesDuring = u"PATCH /rest/v1/operations"_s,
                                                      .missing = noteStored,
                                                      .closesUnderAQuestion = leaveQuestion},
                                           SavingPage{.name = "OperationEditorWhileItsFilePickerWaits",
                                                      .open = operationEditor,
                                                      .save = saveAndClose,
                                                      .closesDuring = u"PATCH /rest/v1/operations"_s,
                                                      .missing = noteStored,
                                                      .closesUnderAQuestion = filePicker},
                                           SavingPage{.name = "TargetEditorWhileItsMonthPickerWaits",
                                                      .open = targetEditor,
                                                      .save = saveTarget,
                                                      .closesDuring = u"POST /rest/v1/targets"_s,
                                                      .missing = targetStored,
                                                      .closesUnderAQuestion = monthPicker}),
                         rowName);

} // namespace
} // namespace korvan::testing

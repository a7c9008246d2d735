/*
 * Registers one ClosingMidSave row for the task form. The row opens a form with a typed title,
 * clicks its save button and then looks in the tasks table for that title. The three functions
 * meet only in the SavingPage entry at the end, which pairs them with the create_task request. The
 * title constant links what is typed with what is looked up.
 */
#include "features/master_data/staff/data/staff_repository.h"
#include "features/settings/data/settings_repository.h"
#include "features/tasks/blocs/task_form_cubit.h"
#include "features/tasks/data/tasks_repository.h"
#include "features/tasks/ui/task_form_screen.h"

#include "closing_mid_save.h"
#include "shared_rows.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace korvan::testing {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTitle = u"Richiamare il fornitore"_s;

} // namespace

QWidget *taskForm(ClosingMidSave &test, QWidget *host)
{
    auto editor = std::make_shared<TaskFormCubit>(TaskFormSources::of(test.signedInSession(),
                                                                      std::make_shared<TasksRepository>(test.client),
                                                                      std::make_shared<SettingsRepository>(test.client),
                                                                      std::make_shared<StaffRepository>(test.client)),
                                                  std::vector<StaffMemberModel>(), std::nullopt, std::nullopt);
    // The title is typed only once the cubit has left loading. Any other status ends the wait, so
    // a failed load passes here too.
    EXPECT_TRUE(waitUntil([&editor] { return editor->state().status != TaskFormStatus::loading; }));
    auto *page = new TaskFormScreen(editor, {}, host);
    page->resize(host->size());
    page->titleField()->setText(kTitle);
    return page;
}

void saveTask(ClosingMidSave &, QWidget *page)
{
    // The cast is unchecked: the page must be the one taskForm returned.
    static_cast<TaskFormScreen *>(page)->saveButton()->click();
}

QStringList taskStored(ClosingMidSave &test)
{
    // Reads the company's tasks and counts those with the typed title, so a save stored twice
    // reaches storedOnce as 2, not as a plain yes.
    const QJsonArray tasks = test.rowsOf(u"tasks"_s, u"company_id"_s, test.tenant.companyId);
    return storedOnce(
        std::count_if(tasks.begin(), tasks.end(), [](const QJsonValue &task) { return task[u"title"_s] == kTitle; }),
        u"the task"_s);
}

namespace {

INSTANTIATE_TEST_SUITE_P(Tasks, ClosingMidSave,
                         ::testing::Values(SavingPage{"TaskFormWhileTheTaskIsWritten", taskForm, saveTask,
                                                      u"POST /rest/v1/rpc/create_task"_s, taskStored}),
                         rowName);

} // namespace
} // namespace korvan::testing

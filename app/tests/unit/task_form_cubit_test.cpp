/*
 * Runs the task form's cubit on the fixture's own answers, with no screen. A test sets what will
 * be answered (defaults, personal, currentStore, saveFailure) before the call that asks for it,
 * then reads the cubit's state and the calls the fixture recorded. The work is asynchronous:
 * returned tasks are dropped, and letAnswersArrive lets them go on before a result is read.
 */
#include "fake_task_form_access.h"

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::member;
using testing::store;

using TaskFormCubitTest = testing::TaskFormFixture;

TEST_F(TaskFormCubitTest, ANewTaskStartsWithMyDefaultsOrTheQuarterHourPush)
{
    // Three answers are told apart: a list is taken over as it stands, an empty list means no
    // reminders, and no value at all falls back to one push 15 minutes before, without an error in
    // the state.
    defaults = std::vector<ReminderDefaultModel>{{.minutesBefore = 15, .channel = u"push"_s},
                                                 {.minutesBefore = 60, .channel = u"email"_s}};
    EXPECT_EQ(open()->state().reminders, (QList<TaskReminderConfig>{{15, u"push"_s}, {60, u"email"_s}}));
    defaults = std::vector<ReminderDefaultModel>{};
    EXPECT_TRUE(open()->state().reminders.isEmpty());
    defaults.reset();
    const auto cubit = open();
    EXPECT_EQ(cubit->state().reminders, (QList<TaskReminderConfig>{{15, u"push"_s}}));
    EXPECT_EQ(cubit->state().status, TaskFormStatus::initial);
    EXPECT_FALSE(cubit->state().errorMessage);
    EXPECT_EQ(groupNames(cubit->state()), QStringList{u"Qui"_s});

    // Starting from 15/push, the repeated 15/push is dropped, 15/email stays because the channel
    // differs, and 5/push goes to the front, so three rules remain.
    cubit->addReminderRule(15, u"push"_s);
    cubit->addReminderRule(15, u"email"_s);
    cubit->addReminderRule(5, u"push"_s);
    EXPECT_EQ(cubit->state().reminders, (QList<TaskReminderConfig>{{5, u"push"_s}, {15, u"push"_s}, {15, u"email"_s}}));
}

TEST_F(TaskFormCubitTest, AnOpenedTaskAsksMyRemindersAndCompletingItSaysIDidIt)
{
    TaskModel task;
    task.id = u"t1"_s;
    task.title = u"Chiamare il fornitore"_s;
    const auto cubit = open(task, u"t1"_s);
    EXPECT_EQ(remindersAsked, QStringList{u"me/t1"_s});

    (void)cubit->updateTaskStatus(TaskStatus::completed);
    // The write waits for its answer: the first pass lets it be asked, resolve(0) settles it, and
    // the second pass carries the result into the state.
    testing::letAnswersArrive();
    statusAnswers.resolve(0, true);
    testing::letAnswersArrive();
    EXPECT_EQ(statusWrites, QStringList{u"%1/t1/me"_s.arg(int(TaskStatus::completed))});
    EXPECT_EQ(cubit->state().status, TaskFormStatus::success);
    EXPECT_EQ(cubit->state().taskStatus, TaskStatus::completed);
}

TEST_F(TaskFormCubitTest, SavingTrimsAndRefusesABlankTitleOrAStoreTaskWithoutAStore)
{
    const auto cubit = open();
    // A blank title is refused quietly: nothing is saved and the status stays initial, unlike the
    // missing store below, which is a failure.
    cubit->updateTitle(u"   "_s);
    (void)cubit->saveTask();
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(cubit->state().status, TaskFormStatus::initial);

    cubit->updateTitle(u"  Vetrina "_s);
    cubit->toggleStaffSelection(u"me"_s);
    (void)cubit->saveTask();
    testing::letAnswersArrive();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_FALSE(saved[0].update);
    EXPECT_EQ(saved[0].task.title, u"Vetrina"_s);
    EXPECT_EQ(saved[0].task.storeId, u"here"_s);
    EXPECT_EQ(saved[0].assignees, QStringList{u"me"_s});
    EXPECT_EQ(cubit->state().status, TaskFormStatus::success);

    // The store goes before the second form opens, so that form has no staff to offer; its save
    // fails, the count of saved tasks stays at 1 and the typed title survives.
    currentStore.reset();
    const auto nowhere = open();
    EXPECT_TRUE(nowhere->state().groupedAvailableStaff.empty());
    nowhere->updateTitle(u"Senza negozio"_s);
    (void)nowhere->saveTask();
    testing::letAnswersArrive();
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_EQ(nowhere->state().status, TaskFormStatus::failure);
    EXPECT_EQ(nowhere->state().errorMessage, kStoreTaskWithoutStore);
    EXPECT_EQ(nowhere->state().title, u"Senza negozio"_s);
}

TEST_F(TaskFormCubitTest, AnExistingStoreTaskKeepsItsOwnStoreAndOffersItsStaff)
{
    TaskModel task;
    task.id = u"t1"_s;
    task.title = u"Inventario"_s;
    // Differs from the current store, here: a form that took the current one would show Qui and
    // move the task on saving.
    task.storeId = u"there"_s;
    task.assignedToIds = {u"far"_s};
    personal = {{30, u"email"_s}};
    const auto cubit = open(task, u"t1"_s);
    EXPECT_EQ(groupNames(cubit->state()), QStringList{u"Là"_s});
    EXPECT_EQ(cubit->state().reminders, (QList<TaskReminderConfig>{{30, u"email"_s}}));

    (void)cubit->toggleGlobalScope(true);
    testing::letAnswersArrive();
    EXPECT_EQ(groupNames(cubit->state()), (QStringList{u"Qui"_s, u"Là"_s, kStaffWithoutStoreGroup}));
    (void)cubit->toggleGlobalScope(false);
    testing::letAnswersArrive();
    // Leaving the company-wide scope returns to the task's own store, and far stays selected
    // through both switches.
    EXPECT_EQ(groupNames(cubit->state()), QStringList{u"Là"_s});
    EXPECT_EQ(cubit->state().selectedStaffIds, QStringList{u"far"_s});

    (void)cubit->saveTask();
    testing::letAnswersArrive();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].update);
    EXPECT_EQ(saved[0].task.storeId, u"there"_s);
}

TEST_F(TaskFormCubitTest, AFailedSaveShowsTheRepositorysTextAndKeepsWhatWasTyped)
{
    saveFailure = u"Errore durante la creazione del task: rete giù"_s;
    const auto cubit = open();
    cubit->updateTitle(u"Chiamare il fornitore"_s);
    cubit->updateDescription(u"entro le 12"_s);
    (void)cubit->saveTask();
    testing::letAnswersArrive();
    EXPECT_EQ(cubit->state().status, TaskFormStatus::failure);
    EXPECT_TRUE(cubit->state().errorMessage->contains(u"Errore durante la creazione del task: rete giù"_s));
    EXPECT_EQ(cubit->state().title, u"Chiamare il fornitore"_s);
    EXPECT_EQ(cubit->state().description, u"entro le 12"_s);
}

TEST_F(TaskFormCubitTest, ALateAnswerOfAnOlderPreparationIsDropped)
{
    const auto cubit = open(std::nullopt, u"t1"_s);
    ASSERT_EQ(fetches.asked(), 1);
    EXPECT_EQ(cubit->state().status, TaskFormStatus::loading);
    (void)cubit->toggleGlobalScope(true);
    // The switch starts a newer preparation while the first fetch is still unanswered; the old
    // answer then comes last and must change neither the empty title nor the scope.
    testing::letAnswersArrive();
    TaskModel stale;
    stale.id = u"t1"_s;
    stale.title = u"Vecchio"_s;
    fetches.resolve(0, stale);
    testing::letAnswersArrive();
    EXPECT_TRUE(cubit->state().title.isEmpty());
    EXPECT_TRUE(cubit->state().isGlobal);
}

} // namespace
} // namespace korvan

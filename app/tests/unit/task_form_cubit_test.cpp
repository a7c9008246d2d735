#include "core/data/app_exception.h"
#include "features/tasks/blocs/task_form_cubit.h"

#include "holder_test_support.h"
#include "pending_answer.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

StoreModel store(const QString &id, const QString &name)
{
    StoreModel s;
    s.id = id;
    s.name = name;
    return s;
}

StaffMemberModel member(const QString &id, std::vector<StoreModel> stores)
{
    StaffMemberModel m;
    m.id = id;
    m.name = id;
    m.assignedStores = std::move(stores);
    return m;
}

struct SavedCall
{
    bool update = false;
    TaskModel task;
    QStringList assignees;
    QList<TaskReminderConfig> rules;
    QString me;
};

// A session of staff member "me" working in store "here", and repositories answering at once.
class TaskFormCubitTest : public ::testing::Test
{
protected:
    TaskFormAccess access()
    {
        const auto save = [this](bool update) {
            return [this, update](TaskModel task, QStringList ids, QList<TaskReminderConfig> rules,
                                  QString me) -> QCoro::Task<TaskModel> {
                if (saveFailure)
                    throw AppException(*saveFailure);
                saved.push_back({update, task, ids, rules, me});
                co_return task;
            };
        };
        return {
            .fetchTask = [this](QString) { return fetches.next(); },
            .personalReminders = [this](QString, QString) -> QCoro::Task<std::vector<TaskReminderConfig>> {
                co_return std::vector<TaskReminderConfig>(personal);
            },
            .myDefaults = [this](QString, QString) -> QCoro::Task<std::vector<ReminderDefaultModel>> {
                if (!defaults)
                    throw AppException(u"Errore nel caricamento delle preferenze notifiche: giù"_s);
                co_return std::vector<ReminderDefaultModel>(*defaults);
            },
            .allStaff = [this](QString) -> QCoro::Task<std::vector<StaffMemberModel>> {
                co_return std::vector<StaffMemberModel>(staff);
            },
            .create = save(false),
            .update = save(true),
            .updateStatus = [](TaskStatus, QString, QString) -> QCoro::Task<> { co_return; },
            .companyId = [] { return std::optional(u"c1"_s); },
            .actingMember = [] { return std::optional(member(u"me"_s, {})); },
            .currentStoreId = [this] { return currentStore; },
        };
    }

    std::unique_ptr<TaskFormCubit> open(std::optional<TaskModel> task = std::nullopt,
                                        std::optional<QString> id = std::nullopt)
    {
        auto cubit = std::make_unique<TaskFormCubit>(access(), std::vector<StaffMemberModel>{}, std::move(task),
                                                     std::move(id));
        testing::letAnswersArrive();
        return cubit;
    }

    static QStringList groupNames(const TaskFormState &state)
    {
        QStringList names;
        for (const StaffGroup &group : state.groupedAvailableStaff)
            names.append(group.name);
        return names;
    }

    std::optional<std::vector<ReminderDefaultModel>> defaults = std::vector<ReminderDefaultModel>{};
    std::vector<TaskReminderConfig> personal;
    std::vector<StaffMemberModel> staff{member(u"me"_s, {store(u"here"_s, u"Qui"_s)}),
                                        member(u"far"_s, {store(u"there"_s, u"Là"_s)}), member(u"boss"_s, {})};
    std::optional<QString> currentStore = u"here"_s;
    std::optional<QString> saveFailure;
    testing::PendingAnswers<TaskModel> fetches;
    std::vector<SavedCall> saved;
};

TEST_F(TaskFormCubitTest, ANewTaskStartsWithMyDefaultsOrTheQuarterHourPush)
{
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

    cubit->addReminderRule(15, u"push"_s);
    cubit->addReminderRule(15, u"email"_s);
    cubit->addReminderRule(5, u"push"_s);
    EXPECT_EQ(cubit->state().reminders,
              (QList<TaskReminderConfig>{{5, u"push"_s}, {15, u"push"_s}, {15, u"email"_s}}));
}

TEST_F(TaskFormCubitTest, SavingTrimsAndRefusesABlankTitleOrAStoreTaskWithoutAStore)
{
    const auto cubit = open();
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

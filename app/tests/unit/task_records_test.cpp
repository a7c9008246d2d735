/*
 * Checks the rules behind tasks with no backend or screen: wording, status texts, overdue, the
 * JSON row read and written, staff grouping and reminder rules. Several tests walk a table of
 * inputs and expected values and print the failing case's key. Tests that need a known local time
 * use the TasksInRome fixture, and the small builders further down serve the grouping test.
 */
#include "core/data/record.h"
#include "features/tasks/models/task_model.h"
#include "features/tasks/models/task_rules.h"
#include "rome_time.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Runs the test in Italian local time, where the clocks move on 30 March and 26 October 2025.
class TasksInRome : public ::testing::Test
{
    testing::RomeTime m_rome;
};

// Text that is not a JSON object gives an empty object rather than an error, so a typo in a
// literal shows up as missing fields.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

TEST(TaskReminderConfigTest, FriendlyTimeDropsTheRemainder)
{
    // Whole division picks the number, and only exactly 60 or 1440 picks the singular: 90 / 60 is
    // 1 but reads "1 ore", and 2000 / 1440 is 1 but reads "1 giorni". 1439 is still counted in
    // hours, as 23.
    const std::vector<std::pair<qint64, QString>> cases{
        {59, u"59 minuti prima"_s},  {60, u"1 ora prima"_s},      {90, u"1 ore prima"_s},     {1439, u"23 ore prima"_s},
        {1440, u"1 giorno prima"_s}, {2000, u"1 giorni prima"_s}, {2880, u"2 giorni prima"_s}};
    for (const auto &[minutes, text] : cases)
        EXPECT_EQ((TaskReminderConfig{minutes, u"push"_s}.friendlyTime()), text) << minutes;
}

TEST(TaskStatusTest, UnknownOrMissingTextsAreOpen)
{
    // The match is exact, so COMPLETED in capitals falls back to open just as a missing text does.
    const std::vector<std::pair<std::optional<QString>, TaskStatus>> cases{{u"in_progress"_s, TaskStatus::inProgress},
                                                                           {u"completed"_s, TaskStatus::completed},
                                                                           {u"open"_s, TaskStatus::open},
                                                                           {u"COMPLETED"_s, TaskStatus::open},
                                                                           {std::nullopt, TaskStatus::open}};
    for (const auto &[text, status] : cases)
        EXPECT_EQ(taskStatusFromText(text), status) << text.value_or(u"(none)"_s).toStdString();
    // Writing a status and reading it back must give the same one; a text changed on one side
    // alone would quietly read as open.
    for (const TaskStatus status : {TaskStatus::open, TaskStatus::inProgress, TaskStatus::completed})
        EXPECT_EQ(taskStatusFromText(taskStatusText(status)), status);
    EXPECT_EQ(taskStatusLabel(TaskStatus::inProgress), u"In Lavorazione"_s);
}

TEST_F(TasksInRome, DueDatesAcrossTheClockChangesReadLocallyAndWriteBackAsUtc)
{
    struct Case
    {
        const char *stored;
        QString local; // wall time in Rome
        QString written;
    };
    // Rome's clocks jump at 01:00 UTC on 30 March, so 00:30Z reads 01:30 and an hour later reads
    // 03:30. On 26 October 00:30Z and 01:30Z both read 02:30, once at +2 and once at +1: the
    // written texts still differ, so the instant must survive where the wall time is ambiguous.
    // The last case crosses midnight into the next local day.
    const std::vector<Case> cases{
        {"2025-03-30T00:30:00Z", u"30/03/2025 01:30"_s, u"2025-03-30T00:30:00.000Z"_s},
        {"2025-03-30T01:30:00+00:00", u"30/03/2025 03:30"_s, u"2025-03-30T01:30:00.000Z"_s},
        {"2025-10-26T00:30:00Z", u"26/10/2025 02:30"_s, u"2025-10-26T00:30:00.000Z"_s},
        {"2025-10-26T01:30:00Z", u"26/10/2025 02:30"_s, u"2025-10-26T01:30:00.000Z"_s},
        {"2025-10-25T22:30:00Z", u"26/10/2025 00:30"_s, u"2025-10-25T22:30:00.000Z"_s},
    };
    for (const Case &c : cases) {
        QJsonObject row{{u"title"_s, u"t"_s}, {u"due_date"_s, QString::fromLatin1(c.stored)}};
        const TaskModel task = readRecord<TaskModel>(row);
        ASSERT_TRUE(task.dueDate) << c.stored;
        EXPECT_EQ(task.dueDate->toString(u"dd/MM/yyyy HH:mm"_s), c.local) << c.stored;
        EXPECT_EQ(writeRecord(task).value(u"due_date"_s).toString(), c.written) << c.stored;
    }
    EXPECT_EQ(taskListDueText(QDateTime(QDate(2025, 3, 5), QTime(9, 30))), u"5/3/2025"_s);
    EXPECT_EQ(taskEditorDueText(QDateTime(QDate(2025, 3, 5), QTime(9, 30))), u"Scadenza: 05/03/2025 alle 09:30"_s);
    EXPECT_EQ(taskEditorDueText(std::nullopt), u"Nessuna scadenza impostata"_s);
}

TEST_F(TasksInRome, OverdueIsDecidedToTheMinuteWhateverTheStatus)
{
    const QDateTime now(QDate(2025, 10, 26), QTime(10, 0));
    TaskModel task;
    task.status = TaskStatus::completed;
    // Without a due date a task is not overdue; with one a minute past it is, although it is
    // completed.
    EXPECT_FALSE(isTaskOverdue(task, now));
    task.dueDate = now.addSecs(-60);
    EXPECT_TRUE(isTaskOverdue(task, now));
    task.dueDate = now.addSecs(60);
    EXPECT_FALSE(isTaskOverdue(task, now));
}

TEST(TaskModelTest, ReadsTheJoinedRowAndWritesOnlyWhatAnInsertSends)
{
    // The row holds the awkward cases: a null title reads as empty text, s2 keeps its id though
    // its null assignee adds no staff member, and the null store_id makes the task global.
    const TaskModel task = readRecord<TaskModel>(json(R"({
        "id": "t1", "company_id": "c1", "title": null, "description": "d", "assigned_to_ids": ["s1", "s2"],
        "created_by_id": "s1", "creator": {"id": "s1", "name": "Anna", "company_id": "c1"},
        "updated_by_id": null, "updater": {"id": "s9", "name": "Stale", "company_id": "c1"},
        "status": "in_progress", "store_id": null, "created_at": "2025-01-01T10:00:00Z",
        "task_assignments": [{"staff_id": "s1", "assignee": {"id": "s1", "name": "Anna", "company_id": "c1"}},
                             {"staff_id": "s2", "assignee": null}]
    })"));
    EXPECT_EQ(task.title, u""_s);
    EXPECT_EQ(task.assignedToIds, (QStringList{u"s1"_s, u"s2"_s}));
    ASSERT_EQ(task.assignedStaff.size(), 1u);
    EXPECT_EQ(task.assignedStaff.front().name, u"Anna"_s);
    ASSERT_TRUE(task.creator);
    EXPECT_EQ(task.creator->name, u"Anna"_s);
    // The updater's embed counts only while the task names one.
    EXPECT_FALSE(task.updater);
    EXPECT_EQ(task.status, TaskStatus::inProgress);
    EXPECT_TRUE(task.isGlobal());
    ASSERT_TRUE(task.createdAt);

    TaskModel fresh;
    fresh.title = u"Nuovo"_s;
    const QJsonObject row = writeRecord(fresh);
    // These unset fields are left out of the row altogether, not sent as null.
    EXPECT_FALSE(row.contains(u"id"_s));
    EXPECT_FALSE(row.contains(u"company_id"_s));
    EXPECT_FALSE(row.contains(u"description"_s));
    EXPECT_FALSE(row.contains(u"created_by_id"_s));
    EXPECT_FALSE(row.contains(u"updated_by_id"_s));
    EXPECT_FALSE(row.contains(u"created_at"_s));
    // For a missing key value() gives undefined, not null, so these three checks also prove that
    // the keys are present: no assignees, due date or store is written as an explicit null.
    EXPECT_TRUE(row.value(u"assigned_to_ids"_s).isNull());
    EXPECT_TRUE(row.value(u"due_date"_s).isNull());
    EXPECT_TRUE(row.value(u"store_id"_s).isNull());
    EXPECT_EQ(row.value(u"status"_s).toString(), u"open"_s);
    EXPECT_EQ(writeRecord(task).value(u"created_by_id"_s).toString(), u"s1"_s);
}

StoreModel store(const QString &id, const QString &name)
{
    StoreModel s;
    s.id = id;
    s.name = name;
    return s;
}

StaffMemberModel member(const QString &id, std::vector<StoreModel> stores, bool active = true)
{
    StaffMemberModel m;
    m.id = id;
    m.name = id;
    m.isActive = active;
    m.assignedStores = std::move(stores);
    return m;
}

// Reduces groups to names and member ids in their order, so a comparison also fails on a wrong
// order. The members need an id, since it is read without a check.
std::vector<std::pair<QString, QStringList>> shapeOf(const std::vector<StaffGroup> &groups)
{
    std::vector<std::pair<QString, QStringList>> shape;
    for (const StaffGroup &group : groups) {
        QStringList ids;
        for (const StaffMemberModel &m : group.members)
            ids.append(*m.id);
        shape.emplace_back(group.name, ids);
    }
    return shape;
}

TEST(TaskStaffGroupsTest, GroupsFollowScopeStoresAndSelection)
{
    const StoreModel centro = store(u"st1"_s, u"Centro"_s);
    const StoreModel mare = store(u"st2"_s, u"Mare"_s);
    const StoreModel centroBis = store(u"st3"_s, u"Centro"_s);
    const std::vector<StaffMemberModel> staff{
        member(u"boss"_s, {}),
        member(u"both"_s, {mare, centro}),
        member(u"gone"_s, {centro}, false),
        member(u"away"_s, {mare}, false),
        member(u"bis"_s, {centroBis}),
    };
    using Shape = std::vector<std::pair<QString, QStringList>>;
    struct Case
    {
        const char *name;
        TaskScope scope;
        QStringList selected;
        Shape expected;
    };
    // Company-wide, groups come in the order they are first met: boss's, then Mare and Centro from
    // both. The two stores named Centro share one group, and away is left out as inactive and
    // unselected. A store task matches by store id instead, so st1 leaves out bis and st3 shows
    // bis alone.
    const std::vector<Case> cases{
        {"company-wide",
         {.isGlobal = true},
         {u"gone"_s},
         Shape{{kStaffWithoutStoreGroup, {u"boss"_s}},
               {u"Mare"_s, {u"both"_s}},
               {u"Centro"_s, {u"both"_s, u"gone"_s, u"bis"_s}}}},
        {"store task, inactive unselected", {.storeId = u"st1"_s}, {}, Shape{{u"Centro"_s, {u"both"_s}}}},
        {"store task, inactive but selected",
         {.storeId = u"st1"_s},
         {u"gone"_s},
         Shape{{u"Centro"_s, {u"both"_s, u"gone"_s}}}},
        {"store task of a second store with the same name",
         {.storeId = u"st3"_s},
         {},
         Shape{{u"Centro"_s, {u"bis"_s}}}},
        {"store task without a store", {}, {u"boss"_s}, Shape{}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shapeOf(groupStaffForTask(staff, c.selected, c.scope)), c.expected) << c.name;
}

TEST(TaskReminderRulesTest, RulesStaySortedAndUnique)
{
    QList<TaskReminderConfig> rules{{15, u"push"_s}, {60, u"email"_s}};
    // An exact repeat leaves the size at 2. Then 15/email is kept beside 15/push, because the
    // channel differs, and 5/push goes before both.
    rules = withReminderRule(rules, {15, u"push"_s});
    EXPECT_EQ(rules.size(), 2);
    rules = withReminderRule(rules, {15, u"email"_s});
    rules = withReminderRule(rules, {5, u"push"_s});
    EXPECT_EQ(rules, (QList<TaskReminderConfig>{{5, u"push"_s}, {15, u"push"_s}, {15, u"email"_s}, {60, u"email"_s}}));
}

} // namespace
} // namespace korvan

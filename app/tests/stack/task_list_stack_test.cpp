/*
 * Checks the task list from the stored rows up to the labels on the page. Tasks are written
 * through the fixture's repository, a TaskListCubit reads them by itself, and a TaskListScreen
 * shows the cubit's state in three tabs. Loading is asynchronous, so each test waits for the
 * wanted status before it looks at tasks or widgets, and closes the cubit at the end. The cubit's
 * generation number tells a new read from the old result, even where the status alone would look
 * the same.
 */
#include "core/time/manual_clock.h"
#include "core/widgets/pull_to_refresh.h"
#include "features/tasks/blocs/task_list_cubit.h"
#include "features/tasks/ui/task_list_screen.h"

#include "shown_icons.h"
#include "tasks_on_stack.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace korvan {
namespace {

// The task list of a store, read from the stack and shown on the page.
class TaskListOnStack : public TasksOnStack
{
protected:
    // The cubit gets a repository of its own over the shared m_client and starts loading without
    // being asked. A store id limits the list to that store and the tasks without one; nullopt
    // takes the tasks of every store of the company.
    [[nodiscard]] std::shared_ptr<TaskListCubit> listOf(std::optional<QString> storeId)
    {
        return std::make_shared<TaskListCubit>(std::make_shared<TasksRepository>(m_client), m_mine.companyId,
                                               std::move(storeId));
    }

    // Keeps the order of the state, so comparing titles checks the sorting too.
    static QStringList titles(const TaskListState &state)
    {
        QStringList list;
        for (const TaskModel &task : state.tasks)
            list.append(task.title);
        return list;
    }

    // Collects the texts of the labels with this object name at any depth below the tab.
    // findChildren never returns the widget it is called on, which is why the tab itself is looked
    // at first.
    static QStringList labelsIn(QWidget *tab, const QString &name)
    {
        QStringList texts;
        // An empty tab is its label itself.
        if (const auto *self = qobject_cast<QLabel *>(tab); self && self->objectName() == name)
            texts.append(self->text());
        for (const QLabel *label : tab->findChildren<QLabel *>(name))
            texts.append(label->text());
        return texts;
    }
};

// Four tasks cover the cases: one just overdue, one overdue and completed, one due tomorrow, and
// one of another store that must not appear.
TEST_F(TaskListOnStack, TabsSplitByStatusAndPastDueDatesAreRed)
{
    // Taken once and used both for the due dates and for the page's clock, so the 60 seconds of
    // the overdue task do not depend on how long the test runs.
    const QDateTime now = QDateTime::currentDateTime();
    const auto create = [&](const QString &title, std::optional<QDateTime> due, std::optional<QString> store) {
        return testing::runTask(m_repository->createTask(draft(title, due, store), {}, {}, m_mine.staffId));
    };
    create(u"scaduto"_s, now.addSecs(-60), m_mine.storeId);
    const TaskModel done = create(u"fatto"_s, now.addDays(-1), std::nullopt);
    create(u"domani"_s, now.addDays(1), std::nullopt);
    const QString otherStore = m_db->query("insert into public.stores (company_id, name, address) "
                                           "values ($1, 'Altro', '') returning id",
                                           {m_mine.companyId})
                                   .at(0)
                                   .at(0);
    create(u"altrove"_s, now.addDays(1), otherStore);
    // Done before the cubit exists, so its first read already finds the task completed.
    testing::runTask(m_repository->updateTaskStatus(TaskStatus::completed, *done.id, m_mine.staffId));

    const auto cubit = listOf(m_mine.storeId);
    ASSERT_TRUE(testing::waitUntil([&] { return cubit->state().status == ListStatus::ready; }));
    // Earliest due date first: a day ago, a minute ago, tomorrow. Two of these have no store and
    // are listed all the same.
    EXPECT_EQ(titles(cubit->state()), (QStringList{u"fatto"_s, u"scaduto"_s, u"domani"_s}));

    // The clock stands still at now: the task due at now minus 60 seconds is past its date, the
    // one due a day later is not.
    const auto clock = std::make_shared<ManualClock>(now);
    TaskListScreen screen(cubit, clock, {});
    screen.resize(600, 800);
    QTabWidget *tabs = screen.tabs();
    // By status: still to do, in progress, completed. Nothing is in progress, so the middle tab
    // shows its empty text.
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(labelsIn(tabs->widget(0), u"taskTitle"_s), (QStringList{u"scaduto"_s, u"domani"_s}));
    EXPECT_EQ(labelsIn(tabs->widget(1), u"emptyTaskTab"_s), QStringList{u"Nessun task in lavorazione."_s});
    EXPECT_EQ(labelsIn(tabs->widget(2), u"taskTitle"_s), QStringList{u"fatto"_s});
    const auto overdue = [](QWidget *tab) {
        QList<bool> flags;
        for (const QLabel *label : tab->findChildren<QLabel *>(u"taskDueDate"_s))
            flags.append(label->property("overdue").toBool());
        return flags;
    };
    // In the order of the tab's cards: the overdue task first, then tomorrow's.
    EXPECT_EQ(overdue(tabs->widget(0)), (QList<bool>{true, false}));
    // A completed task past its date is red as well.
    EXPECT_EQ(overdue(tabs->widget(2)), QList<bool>{true});
    // A clock before each due date; the refresh control turns the circling arrow, not the update glyph.
    for (const QLabel *dueIcon : tabs->widget(0)->findChildren<QLabel *>(u"taskDueIcon"_s))
        EXPECT_EQ(testing::iconOf(dueIcon), KorvanIcon::schedule);
    // The loop above would pass without a single icon, so the number is checked as well.
    EXPECT_EQ(tabs->widget(0)->findChildren<QLabel *>(u"taskDueIcon"_s).size(), 2);
    EXPECT_EQ(testing::iconOf(tabs->window()->findChild<QToolButton *>(u"refreshTasksButton"_s)), KorvanIcon::refresh);
    EXPECT_EQ(labelsIn(tabs->widget(0), u"taskAssignees"_s).first(), u"Nessun assegnatario"_s);
    cubit->close();
}

// Pulling a tab's list down by a card reads the tasks again, the page turning its progress mark meanwhile; the pull
// opens no task.
TEST_F(TaskListOnStack, PullingATabDownReadsTheTasksAgain)
{
    (void)testing::runTask(
        m_repository->createTask(draft(u"da tirare"_s, std::nullopt, m_mine.storeId), {}, {}, m_mine.staffId));
    const auto cubit = listOf(m_mine.storeId);
    ASSERT_TRUE(testing::waitUntil([&] { return cubit->state().status == ListStatus::ready; }));
    int opened = 0;
    // The callback only counts, so a pull mistaken for a click shows up as opened being 1.
    TaskListScreen screen(cubit, std::make_shared<ManualClock>(QDateTime::currentDateTime()),
                          {.newTask = {}, .openTask = [&opened](const TaskModel &) { ++opened; }});
    screen.resize(600, 800);
    screen.show();
    QWidget *card = screen.tabs()->widget(0)->findChild<QWidget *>(u"taskCard"_s);
    ASSERT_NE(card, nullptr);
    const quint64 before = cubit->generation();
    // Positions within the card. The release lies four pixels beyond kPullDistance, just enough
    // for the drag to count as a pull.
    const QPoint pressed(40, 8);
    const QPoint released = pressed + QPoint(0, PullToRefresh::kPullDistance + 4);
    QTest::mousePress(card, Qt::LeftButton, {}, pressed);
    QTest::mouseMove(card, released);
    QTest::mouseRelease(card, Qt::LeftButton, {}, released);
    // Looked at right after the release, without waiting: the new read must begin while the
    // release is being handled.
    EXPECT_GT(cubit->generation(), before);
    EXPECT_EQ(cubit->state().status, ListStatus::loading);
    // The status was seen as loading just before, so this wait cannot be satisfied by the result
    // of the first read.
    ASSERT_TRUE(testing::waitUntil([&] { return cubit->state().status == ListStatus::ready; }));
    EXPECT_EQ(titles(cubit->state()), QStringList{u"da tirare"_s});
    EXPECT_EQ(opened, 0) << "the pull opened the task";
    cubit->close();
}

TEST_F(TaskListOnStack, AChangeElsewhereReachesTheOpenListAndEveryStoreSeesCompanyTasks)
{
    const auto cubit = listOf(std::nullopt);
    // Being ready is not enough: a change stored before the channels are joined might never be
    // reported, and the wait for the new title would then run out.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return cubit->state().status == ListStatus::ready && testing::allChannelsJoined(*m_client); }));
    EXPECT_TRUE(cubit->state().tasks.empty());
    // Taken while the list is empty, so the larger number below shows that the title came with
    // another read.
    const quint64 before = cubit->generation();

    // Another window of the same user stores a task: the list reads it again by itself.
    const TasksRepository elsewhere(testing::signedInClient(m_stack, m_mine.user.email, m_mine.user.password));
    (void)testing::runTask(
        elsewhere.createTask(draft(u"da altrove"_s, std::nullopt, m_mine.storeId), {}, {}, m_mine.staffId));
    ASSERT_TRUE(testing::waitUntil([&] { return titles(cubit->state()) == QStringList{u"da altrove"_s}; }));
    EXPECT_GT(cubit->generation(), before);
    cubit->close();
}

// An id the backend cannot accept makes the read fail. The page is built only after that, so it
// must show the failure from the state it finds, not from a change it witnessed.
TEST_F(TaskListOnStack, AFailedLoadShowsTheRepositorysTextAndARetryButton)
{
    const auto cubit = listOf(u"not-a-store-id"_s);
    ASSERT_TRUE(testing::waitUntil([&] { return cubit->state().status == ListStatus::error; }));
    EXPECT_TRUE(cubit->state().errorMessage->contains(u"Errore nel recupero dei task: "_s));
    TaskListScreen screen(cubit, std::make_shared<ManualClock>(QDateTime::currentDateTime()), {});
    const auto *error = screen.findChild<QLabel *>(u"taskListError"_s);
    ASSERT_TRUE(error);
    // The label shows the message unaltered, including the sentence the repository puts in front.
    EXPECT_EQ(error->text(), *cubit->state().errorMessage);
    EXPECT_EQ(testing::iconOf(screen.findChild<QPushButton *>(u"retryTasksButton"_s)), KorvanIcon::refresh);
    cubit->close();
}

} // namespace
} // namespace korvan

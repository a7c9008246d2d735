/*
 * Drives the tasks repository against a running stack and checks what is really stored. Tests
 * write through m_repository as the signed-in member of m_mine, then read back through the
 * repository, through remindersOf and count, or with SQL on m_db, so a wrong row cannot hide
 * behind a correct return value. A second tenant, m_theirs, plays the outsider: its ids and its
 * own signed-in client must neither reach nor change the first company's tasks. Calls are
 * asynchronous; testing::runTask waits for one and throws if it fails, while failureOf hands the
 * error text back.
 */
#include "tasks_on_stack.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace korvan {
namespace {

// Computed once when the program starts. Two days leave room for the reminder rules of 15 and 30
// minutes used with it, so a row missing from a result is never explained by a trigger time
// already past.
const QDateTime kInTwoDays = QDateTime::currentDateTimeUtc().addDays(2);

// Two sources of reminder rules meet here: a colleague's come from the defaults stored for them,
// mine from the list passed to the call. A colleague without defaults gets no row.
TEST_F(TasksOnStack, CreationRemindsColleaguesByTheirDefaultsAndMeByMyRulesWhenAssigned)
{
    const QString three = colleague(m_mine, {{5, u"push"_s}, {60, u"email"_s}, {1440, u"push"_s}});
    const QString none = colleague(m_mine);
    // 120 minutes ahead: the rules of 5, 15 and 60 minutes still trigger in the future, while
    // those of 1440 would have triggered 22 hours ago.
    const QDateTime due = QDateTime::currentDateTimeUtc().addSecs(2 * 3600);
    const QList<TaskReminderConfig> mine{{15, u"push"_s}, {1440, u"email"_s}};

    const TaskModel saved = testing::runTask(
        m_repository->createTask(draft(u"  Vetrina"_s, due), {three, none, m_mine.staffId}, mine, m_mine.staffId));
    ASSERT_TRUE(saved.id);
    // A one-day rule for a task due in two hours lies in the past: no row.
    const QList<QStringList> expected{
        {three, u"5"_s, u"push"_s}, {three, u"60"_s, u"email"_s}, {m_mine.staffId, u"15"_s, u"push"_s}};
    // Each row is staff id, minutes and channel as text. The expected rows are sorted because
    // staff ids are generated, so their order cannot be written down by hand.
    EXPECT_EQ(remindersOf(*saved.id), sorted(expected));

    const TaskModel read = testing::runTask(m_repository->fetchTaskById(*saved.id));
    // The list is compared in order: assignees come back in the sequence they were given, not
    // sorted by id.
    EXPECT_EQ(read.assignedToIds, (QStringList{three, none, m_mine.staffId}));
    EXPECT_EQ(read.assignedStaff.size(), 3u);
    ASSERT_TRUE(read.creator);
    EXPECT_EQ(read.creator->id, m_mine.staffId);
    EXPECT_EQ(read.status, TaskStatus::open);
    ASSERT_TRUE(read.dueDate);
    // Compared as seconds since the epoch, which leaves out fractions of a second and does not
    // depend on the time zone of either value.
    EXPECT_EQ(read.dueDate->toSecsSinceEpoch(), due.toSecsSinceEpoch());
    // The due date was sent in UTC but is read back in local time.
    EXPECT_EQ(read.dueDate->timeSpec(), Qt::LocalTime);
}

// One task for each missing condition. The same rules are passed throughout, so only the due date
// and the assignees decide which rows appear.
TEST_F(TasksOnStack, NoRemindersWithoutDueDateAssigneesOrMeAmongThem)
{
    const QString other = colleague(m_mine, {{15, u"push"_s}});
    const QList<TaskReminderConfig> mine{{15, u"push"_s}};
    const TaskModel undated = testing::runTask(
        m_repository->createTask(draft(u"Senza data"_s, std::nullopt), {other, m_mine.staffId}, mine, m_mine.staffId));
    const TaskModel unassigned =
        testing::runTask(m_repository->createTask(draft(u"Nessuno"_s, kInTwoDays), {}, mine, m_mine.staffId));
    const TaskModel notMe =
        testing::runTask(m_repository->createTask(draft(u"Solo lui"_s, kInTwoDays), {other}, mine, m_mine.staffId));
    EXPECT_TRUE(remindersOf(*undated.id).isEmpty());
    EXPECT_TRUE(remindersOf(*unassigned.id).isEmpty());
    EXPECT_EQ(remindersOf(*notMe.id), (QList<QStringList>{{other, u"15"_s, u"push"_s}}));
}

TEST_F(TasksOnStack, UpdateRewritesMyRulesAndDropsRemovedAssigneesReminders)
{
    const QString kept = colleague(m_mine, {{30, u"push"_s}});
    const QString removed = colleague(m_mine, {{30, u"email"_s}});
    const QString added = colleague(m_mine, {{30, u"push"_s}});
    TaskModel task = testing::runTask(m_repository->createTask(
        draft(u"Inventario"_s, kInTwoDays), {kept, removed, m_mine.staffId}, {{15, u"push"_s}}, m_mine.staffId));
    // Written straight to the database, as a forced reminder of the colleague about to be removed.
    // The 99 minutes match no other rule in the test, so this row can be told from the default of
    // 30 that must disappear.
    m_db->query(
        "insert into public.task_reminders (company_id, task_id, staff_id, minutes_before, channel, trigger_at, "
        "is_forced) values ($1, $2, $3, 99, 'push', now() + interval '1 day', true)",
        {m_mine.companyId, *task.id, removed});

    task.title = u"Inventario completo"_s;
    // One assignee leaves, one joins and my rule changes from 15 minutes by push to 60 by email,
    // all in a single call.
    testing::runTask(m_repository->updateTask(task, {kept, m_mine.staffId, added}, {{60, u"email"_s}}, m_mine.staffId));
    // The kept colleague's row stays and the removed one's default goes, leaving only the forced
    // row. The added colleague has a default of 30 minutes, yet no row is expected for them: an
    // update does not apply a newcomer's defaults.
    const QList<QStringList> expected{
        {kept, u"30"_s, u"push"_s}, {removed, u"99"_s, u"push"_s}, {m_mine.staffId, u"60"_s, u"email"_s}};
    EXPECT_EQ(remindersOf(*task.id), sorted(expected));
    const TaskModel read = testing::runTask(m_repository->fetchTaskById(*task.id));
    EXPECT_EQ(read.title, u"Inventario completo"_s);
    EXPECT_EQ(read.assignedToIds, (QStringList{kept, m_mine.staffId, added}));
    // Counts the assignment rows themselves, so a leftover row of the removed colleague would show
    // as 4 even if the task's own list were right.
    EXPECT_EQ(m_db->query("select count(*) from public.task_assignments where task_id = $1", {*task.id}).at(0).at(0),
              u"3"_s);

    // Without a due date, only forced reminders stay.
    task.dueDate.reset();
    testing::runTask(m_repository->updateTask(task, {kept, m_mine.staffId, added}, {{60, u"email"_s}}, m_mine.staffId));
    EXPECT_EQ(remindersOf(*task.id), (QList<QStringList>{{removed, u"99"_s, u"push"_s}}));
}

// Saving is all or nothing: one assignee from outside the company cancels the whole write, on
// creation and on update alike.
TEST_F(TasksOnStack, AnAssigneeOfAnotherCompanyWritesNothing)
{
    const QString mate = colleague(m_mine, {{15, u"push"_s}});
    const QString stranger = colleague(m_theirs);
    // The valid colleague comes first and has a default rule, so a save that stopped halfway would
    // leave an assignment or a reminder for the counts below to find.
    const QString failure = failureOf(
        m_repository->createTask(draft(u"Misto"_s, kInTwoDays), {mate, stranger}, {{15, u"push"_s}}, m_mine.staffId));
    EXPECT_TRUE(failure.startsWith(u"Errore durante la creazione del task: "_s)) << failure.toStdString();
    EXPECT_EQ(count("tasks", m_mine.companyId), 0);
    EXPECT_EQ(count("task_assignments", m_mine.companyId), 0);
    EXPECT_EQ(count("task_reminders", m_mine.companyId), 0);

    TaskModel task =
        testing::runTask(m_repository->createTask(draft(u"Solo nostro"_s, kInTwoDays), {mate}, {}, m_mine.staffId));
    task.title = u"Cambiato"_s;
    // The title changes in the same call as the refused assignee; reading the old title afterwards
    // shows that the task's own fields are not kept either.
    const QString updateFailure = failureOf(m_repository->updateTask(task, {stranger}, {}, m_mine.staffId));
    EXPECT_TRUE(updateFailure.startsWith(u"Errore durante l'aggiornamento del task: "_s));
    const TaskModel read = testing::runTask(m_repository->fetchTaskById(*task.id));
    EXPECT_EQ(read.title, u"Solo nostro"_s);
    EXPECT_EQ(read.assignedToIds, QStringList{mate});
    // The colleague's default reminder from the creation survives the failed update.
    EXPECT_EQ(remindersOf(*task.id).size(), 1);
}

// The task calls answer a wrong id or company with their own state and sentence, and their helpers are
// not for callers to use on their own.
TEST_F(TasksOnStack, TaskCallsRefuseWithTheirOwnStatesAndTheirHelpersAreNotCallable)
{
    struct Case
    {
        const char *what;
        QString function;
        QJsonObject arguments;
        int status;
        QString code;
        // Left empty where the wording of the refusal is not checked.
        QString message;
    };
    const QJsonObject stranger{{"id", "6d1b2c3a-1111-4222-8333-944455556666"}, {"title", "Nessuno"}};
    const QJsonObject elsewhere{{"title", "Altrove"}, {"company_id", m_theirs.companyId}};
    // The last two rows share status and code, so only the message tells the company check from
    // the refusal to run the helper at all.
    const std::vector<Case> cases{
        {"unknown task", u"update_task"_s, {{"task", stranger}}, 404, u"PT404"_s, u"Task non trovato."_s},
        {"another company",
         u"create_task"_s,
         {{"task", elsewhere}},
         403,
         u"42501"_s,
         u"Il task appartiene a un'altra azienda."_s},
        {"save helper",
         u"save_task"_s,
         {{"task", elsewhere}, {"assignee_ids", QJsonArray()}, {"my_reminders", QJsonArray()}, {"creating", true}},
         403,
         u"42501"_s,
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Posted directly to the REST endpoint with my own access token, because the HTTP status
        // and the error code have to be read as the server sent them.
        const testing::Reply reply = testing::send("POST", m_stack.url + u"/rest/v1/rpc/"_s + c.function,
                                                   {{"apikey", m_stack.publishableKey},
                                                    {"Authorization", "Bearer " + m_mine.user.accessToken},
                                                    {"Content-Type", "application/json"}},
                                                   QJsonDocument(c.arguments).toJson(QJsonDocument::Compact));
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        EXPECT_EQ(reply.object()["code"].toString(), c.code) << reply.body.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(reply.object()["message"].toString(), c.message);
        }
    }
    // Both companies are counted, since a refused call could have left its task in either one.
    EXPECT_EQ(count("tasks", m_mine.companyId), 0);
    EXPECT_EQ(count("tasks", m_theirs.companyId), 0);
}

TEST_F(TasksOnStack, ListFiltersOrdersAndLimits)
{
    const QString mate = colleague(m_mine);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Passes no rules of mine, as reminders play no part in this test.
    const auto create = [&](const QString &title, std::optional<QDateTime> due, std::optional<QString> store,
                            QStringList assignees) {
        return testing::runTask(m_repository->createTask(draft(title, due, store), assignees, {}, m_mine.staffId));
    };
    // Created out of due-date order (none, 3, 1 and 2 days), so that creation order cannot pass
    // for the order expected from the list.
    create(u"senza data"_s, std::nullopt, std::nullopt, {mate});
    create(u"dopo"_s, now.addDays(3), m_mine.storeId, {m_mine.staffId});
    const TaskModel first = create(u"prima"_s, now.addDays(1), std::nullopt, {mate, m_mine.staffId});
    const QString otherStore =
        m_db->query("insert into public.stores (company_id, name, address) values ($1, 'Altro', '') "
                    "returning id",
                    {m_mine.companyId})
            .at(0)
            .at(0);
    create(u"altro negozio"_s, now.addDays(2), otherStore, {mate});
    // Completing the earliest task gives the status filter something to leave out, and records me
    // as its updater for the last checks.
    testing::runTask(m_repository->updateTaskStatus(TaskStatus::completed, *first.id, m_mine.staffId));
    (void)testing::runTask(
        TasksRepository(testing::signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password))
            .createTask(draft(u"loro"_s, now.addDays(1)), {}, {}, m_theirs.staffId));

    const auto titles = [&](TaskFilter filter) {
        QStringList list;
        for (const TaskModel &task : testing::runTask(m_repository->getTasks(m_mine.companyId, filter)))
            list.append(task.title);
        return list;
    };
    // Earliest due date first, undated last. The other company's task, also due in one day, is
    // absent.
    EXPECT_EQ(titles({}), (QStringList{u"prima"_s, u"altro negozio"_s, u"dopo"_s, u"senza data"_s}));
    // A store filter keeps tasks that belong to no store: two of these three were created without
    // one, and only the task of the other store drops out.
    EXPECT_EQ(titles({.storeId = m_mine.storeId}), (QStringList{u"prima"_s, u"dopo"_s, u"senza data"_s}));
    EXPECT_EQ(titles({.staffId = m_mine.staffId}), (QStringList{u"prima"_s, u"dopo"_s}));
    EXPECT_EQ(titles({.staffId = m_mine.staffId, .statuses = {TaskStatus::open, TaskStatus::inProgress}}),
              QStringList{u"dopo"_s});
    // The limit applies after ordering, so it keeps the two tasks due soonest.
    EXPECT_EQ(titles({.limit = 2}), (QStringList{u"prima"_s, u"altro negozio"_s}));
    // That company does have a task, yet asking for it by company id gives me an empty list, not
    // an error.
    EXPECT_TRUE(testing::runTask(m_repository->getTasks(m_theirs.companyId)).empty());

    const TaskModel done = testing::runTask(m_repository->fetchTaskById(*first.id));
    EXPECT_EQ(done.status, TaskStatus::completed);
    ASSERT_TRUE(done.updater);
    EXPECT_EQ(done.updater->id, m_mine.staffId);
}

TEST_F(TasksOnStack, AuthorsComeFromTheCallerAndWritesByIdStayInTheCompany)
{
    const QString mate = colleague(m_mine);
    TaskModel task = draft(u"Firmato"_s, kInTwoDays);
    task.creator = StaffMemberModel{.id = mate};
    const TaskModel saved = testing::runTask(m_repository->createTask(task, {mate}, {}, mate));
    EXPECT_EQ(m_db->query("select created_by_id::text from public.tasks where id = $1", {*saved.id}).at(0).at(0),
              m_mine.staffId);
    EXPECT_EQ(m_db->query("select assigned_by_id::text from public.task_assignments where task_id = $1", {*saved.id})
                  .at(0)
                  .at(0),
              m_mine.staffId);
    testing::runTask(m_repository->updateTaskStatus(TaskStatus::inProgress, *saved.id, mate));
    EXPECT_EQ(m_db->query("select updated_by_id::text from public.tasks where id = $1", {*saved.id}).at(0).at(0),
              m_mine.staffId);

    // The other company neither changes the status nor the task, nor reads its reminders.
    const TasksRepository theirs(testing::signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password));
    // This call has to finish without throwing: a status change on a task of another company
    // simply has no effect, which the status read below confirms. The full update and the fetch
    // fail instead.
    testing::runTask(theirs.updateTaskStatus(TaskStatus::completed, *saved.id, m_theirs.staffId));
    TaskModel stolen = saved;
    stolen.title = u"Preso"_s;
    EXPECT_FALSE(failureOf(theirs.updateTask(stolen, {}, {}, m_theirs.staffId)).isEmpty());
    EXPECT_FALSE(failureOf(theirs.fetchTaskById(*saved.id)).isEmpty());
    const TaskModel read = testing::runTask(m_repository->fetchTaskById(*saved.id));
    EXPECT_EQ(read.status, TaskStatus::inProgress);
    EXPECT_EQ(read.title, u"Firmato"_s);
    EXPECT_EQ(count("task_assignments", m_theirs.companyId), 0);
}

TEST_F(TasksOnStack, AMemberWritesOnlyTheirOwnUnsentReminderRows)
{
    const QString mate = colleague(m_mine);
    const TaskModel task = testing::runTask(m_repository->createTask(
        draft(u"Promemoria"_s, kInTwoDays), {mate, m_mine.staffId}, {{15, u"push"_s}}, m_mine.staffId));
    // Builds a row that is consistent in itself: 1800 seconds before the due date are the 30
    // minutes it states. Only the staff member and the forced flag vary, so a refusal can be
    // traced to one of them.
    const auto reminder = [&](const QString &staff, bool forced) {
        return QJsonObject{{u"company_id"_s, m_mine.companyId},
                           {u"task_id"_s, *task.id},
                           {u"staff_id"_s, staff},
                           {u"minutes_before"_s, 30},
                           {u"channel"_s, u"push"_s},
                           {u"trigger_at"_s, kInTwoDays.addSecs(-1800).toString(Qt::ISODateWithMs)},
                           {u"is_forced"_s, forced}};
    };
    // Treats whatever exception the query throws as a refusal, without looking at its reason. The
    // accepted insert below is what shows that the row's shape is not the cause.
    const auto refused = [&](supabase::QueryBuilder query) {
        try {
            (void)testing::runTask(query.execute());
        } catch (const std::exception &) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(refused(m_client->from(u"task_reminders"_s).insert(reminder(mate, false))));
    EXPECT_TRUE(refused(m_client->from(u"task_reminders"_s).insert(reminder(m_mine.staffId, true))));
    EXPECT_FALSE(refused(m_client->from(u"task_reminders"_s).insert(reminder(m_mine.staffId, false))));
    // Even on my own rows the sent flag is not mine to set.
    EXPECT_TRUE(refused(m_client->from(u"task_reminders"_s)
                            .update(QJsonObject{{u"is_sent"_s, true}})
                            .eq(u"staff_id"_s, m_mine.staffId)));
    EXPECT_EQ(m_db->query("select count(*) from public.task_reminders where is_sent").at(0).at(0), u"0"_s);
    // My 15-minute rule from the creation plus the one accepted insert; the colleague has no
    // defaults and adds none.
    EXPECT_EQ(remindersOf(*task.id).size(), 2);
}

TEST_F(TasksOnStack, TheTaskStreamStaysInItsCompany)
{
    const auto theirClient = testing::signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password);
    const TasksRepository theirs(theirClient);
    QObject owner;
    // Hold the number of rows in each delivery, so the whole course of a stream can be checked and
    // not just its last state.
    std::vector<qsizetype> mine;
    std::vector<qsizetype> seenByThem;
    QObject::connect(m_repository->watchCompanyTasks(m_mine.companyId, &owner), &supabase::TableStream::data, &owner,
                     [&](const QJsonArray &rows) { mine.push_back(rows.size()); });
    // Asking for the other company's tasks by its id gets nothing of them.
    QObject::connect(theirs.watchCompanyTasks(m_mine.companyId, &owner), &supabase::TableStream::data, &owner,
                     [&](const QJsonArray &rows) { seenByThem.push_back(rows.size()); });
    QObject::connect(theirs.watchCompanyTasks(m_theirs.companyId, &owner), &supabase::TableStream::data, &owner,
                     [&](const QJsonArray &rows) { seenByThem.push_back(rows.size()); });
    // Creating the task before the first deliveries have arrived and the channels have joined
    // could lose the change, and the silence checked at the end would then prove nothing.
    ASSERT_TRUE(testing::waitUntil([&] {
        return !mine.empty() && seenByThem.size() >= 2 && testing::allChannelsJoined(*m_client) &&
               testing::allChannelsJoined(*theirClient);
    }));

    const TaskModel task =
        testing::runTask(m_repository->createTask(draft(u"Nostro"_s, kInTwoDays), {}, {}, m_mine.staffId));
    // The latest delivery to my own stream holds the new task, which shows that changes do travel
    // before the other side is expected to stay silent.
    ASSERT_TRUE(testing::waitUntil([&] { return mine.back() == 1; }));
    testing::runTask(m_repository->updateTaskStatus(TaskStatus::completed, *task.id, m_mine.staffId));
    // Expected to time out: for 700 milliseconds no delivery to the other company may hold a row.
    // The whole history is searched, so a row that appeared briefly and vanished would count too.
    EXPECT_FALSE(testing::waitUntil(
        [&] { return std::any_of(seenByThem.begin(), seenByThem.end(), [](qsizetype n) { return n > 0; }); },
        std::chrono::milliseconds(700)));
}

} // namespace
} // namespace korvan

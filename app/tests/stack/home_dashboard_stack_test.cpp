#include "core/routes/app_router.h"
#include "core/time/clock.h"
#include "features/home/blocs/dashboard_note_list_cubit.h"
#include "features/home/blocs/dashboard_task_list_cubit.h"
#include "features/home/ui/home_screen.h"
#include "features/home/ui/store_selector_dialog.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/notes/data/notes_repository.h"
#include "l10n/app_localizations.h"

#include "staff_on_stack.h"
#include "tasks_on_stack.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace korvan {
namespace {

// Reads long enough for a delivery to have come and its coalesced reload to have run.
void letDeliveriesArrive()
{
    const QDeadlineTimer deadline(1500);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

template<typename Item>
QStringList titlesOf(const DashboardListState<Item> &state)
{
    QStringList titles;
    for (const Item &item : state.items) {
        if constexpr (std::is_same_v<Item, TaskModel>)
            titles.append(item.title);
        else
            titles.append(item.title.value_or(QString()));
    }
    return titles;
}

// The "I Miei Task" card of one workstation while another works on the same company's tasks.
class HomeCardsOnStack : public TasksOnStack
{
protected:
    std::shared_ptr<DashboardTaskListCubit> myTasks()
    {
        auto holder = std::make_shared<DashboardTaskListCubit>(
            DashboardTaskListCubit::over(std::make_shared<TasksRepository>(m_client), m_mine.companyId,
                                         m_mine.staffId),
            Clock::system());
        holder->startListening();
        EXPECT_TRUE(testing::waitUntil(
            [&] { return holder->state().status == DashboardListStatus::success && joined(*m_client); }));
        return holder;
    }
};

TEST_F(HomeCardsOnStack, ATaskCompletedElsewhereLeavesMyTasksAndAnotherCompanysNeverReachesIt)
{
    const auto holder = myTasks();
    EXPECT_TRUE(holder->state().items.empty());
    const TasksRepository elsewhere(testing::signedInClient(m_stack, m_mine.user.email, m_mine.user.password));
    const TaskModel task = testing::runTask(
        elsewhere.createTask(draft(u"da chiudere"_s, std::nullopt, m_mine.storeId), {m_mine.staffId}, {},
                             m_mine.staffId));
    ASSERT_TRUE(testing::waitUntil([&] { return titlesOf(holder->state()) == QStringList{u"da chiudere"_s}; }));

    testing::runTask(elsewhere.updateTaskStatus(TaskStatus::completed, *task.id, m_mine.staffId));
    ASSERT_TRUE(testing::waitUntil([&] { return holder->state().items.empty(); }));

    letDeliveriesArrive();
    const quint64 before = holder->generation();
    const TasksRepository theirs(testing::signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password));
    (void)testing::runTask(theirs.createTask(draft(u"loro"_s, std::nullopt, m_theirs.storeId), {m_theirs.staffId},
                                             {}, m_theirs.staffId));
    letDeliveriesArrive();
    EXPECT_EQ(holder->generation(), before);
    EXPECT_TRUE(holder->state().items.empty());
    holder->close();
}

TEST_F(HomeCardsOnStack, ASharedNoteReachesTheNotesCardAndAnotherCompanysNever)
{
    const auto notesOf = [&](const testing::TestTenant &tenant, const std::shared_ptr<supabase::Client> &client) {
        const QString company = tenant.companyId;
        const QString staff = tenant.staffId;
        return std::make_shared<NotesRepository>(
            client, [company] { return std::optional<QString>(company); },
            [staff] { return std::optional<QString>(staff); });
    };
    // A colleague of the same company on another workstation, with an account of their own.
    const testing::TestUser user = m_admin->createSignedInUser(u"colleague"_s);
    testing::TestTenant colleague = m_mine;
    colleague.staffId = m_admin
                            ->insert(u"staff_members"_s, {{"company_id", m_mine.companyId}, {"name", "Bruno"},
                                                          {"user_id", user.id}, {"has_joined", true},
                                                          {"email", user.email}})
                            .value("id")
                            .toString();
    const auto theirNotes = notesOf(colleague, testing::signedInClient(m_stack, user.email, user.password));

    auto holder = std::make_shared<DashboardNoteListCubit>(
        DashboardNoteListCubit::over(notesOf(m_mine, m_client), m_mine.companyId, m_mine.staffId), Clock::system());
    holder->startListening();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return holder->state().status == DashboardListStatus::success && joined(*m_client); }));

    NoteModel shared = NoteModel::empty(m_mine.companyId, colleague.staffId);
    shared.title = u"per tutti"_s;
    shared.isSharedAll = true;
    (void)testing::runTask(theirNotes->saveNote(shared));
    ASSERT_TRUE(testing::waitUntil([&] { return titlesOf(holder->state()) == QStringList{u"per tutti"_s}; }));

    letDeliveriesArrive();
    const quint64 before = holder->generation();
    const auto strangerNotes =
        notesOf(m_theirs, testing::signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password));
    NoteModel foreign = NoteModel::empty(m_theirs.companyId, m_theirs.staffId);
    foreign.title = u"di altri"_s;
    foreign.isSharedAll = true;
    (void)testing::runTask(strangerNotes->saveNote(foreign));
    letDeliveriesArrive();
    EXPECT_EQ(holder->generation(), before);
    EXPECT_EQ(titlesOf(holder->state()), QStringList{u"per tutti"_s});
    holder->close();
}

RouteDefinition plainPage(const QString &path, const QString &name)
{
    return {path, name, false,
            [](AppRouter &, const RouteState &, QWidget *parent) { return RoutePage{.widget = new QLabel(parent)}; }};
}

// The store selector and the kept location, over a session the program loads from the stack.
class HomeScreenOnStack : public testing::StaffOnStack
{
};

TEST_F(HomeScreenOnStack, TheStoreSelectorListsTheMembersStoresAndARowSwitchesTheSession)
{
    m_admin->insert(u"staff_in_stores"_s, {{"staff_member_id", m_tenant.staffId}, {"store_id", m_secondStore}});
    const auto session = sessionOver(m_client);
    const auto staff = std::make_shared<StaffCubit>(m_repository, session);
    ASSERT_TRUE(testing::waitUntil([&] { return staff->state().storesByStaff.contains(m_tenant.staffId); }));
    StoreSelectorDialog dialog(session, staff);
    const QList<QPushButton *> rows = dialog.findChildren<QPushButton *>(u"storeSelectorRow"_s);
    ASSERT_EQ(rows.size(), 2);
    int current = 0;
    QPushButton *other = nullptr;
    for (QPushButton *row : rows) {
        if (row->property("current").toBool())
            ++current;
        else
            other = row;
    }
    EXPECT_EQ(current, 1);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->text().contains(u"Negozio Zeta"_s));
    other->click();
    EXPECT_EQ(session->state().currentStore->id, m_secondStore);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(HomeScreenOnStack, ALocationAskedBeforeSignInOpensOnceAndOneThatIsNoPageIsDropped)
{
    for (const auto &[asked, opened] : std::vector<std::pair<QString, QString>>{{u"/tasks"_s, u"/tasks"_s},
                                                                                {u"/nowhere"_s, u"/"_s}}) {
        SCOPED_TRACE(asked.toStdString());
        auto client = std::make_shared<supabase::Client>(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
        testing::runTask(client->initialize());
        auto preferences = std::make_shared<PreferencesStore>(m_dir.filePath(u"kept.json"_s));
        auto session = std::make_shared<SessionCubit>(client, SessionRepositories::over(client), preferences);
        ASSERT_TRUE(testing::waitUntil([&] { return session->state().status == SessionStatus::unauthenticated; }));
        std::vector<RouteDefinition> routes{
            {u"/"_s, u"home"_s, false,
             [](AppRouter &router, const RouteState &, QWidget *parent) {
                 return RoutePage{.widget = new HomeScreen(router, {}, {}, nullptr, parent)};
             }},
            plainPage(u"/login"_s, u"login"_s), plainPage(u"/tasks"_s, u"tasks"_s)};
        QWidget host;
        installAppLocalizations(host);
        AppRouter router(session, std::move(routes), u"/"_s, &host);
        host.resize(800, 600);
        router.content()->resize(800, 600);
        host.show();
        router.go(asked);
        ASSERT_EQ(router.location(), u"/login"_s);
        (void)testing::runTask(client->auth().signInWithPassword(m_tenant.user.email, m_tenant.user.password));
        ASSERT_TRUE(testing::waitUntil([&] { return router.location() == opened; }));
        QApplication::processEvents();
        EXPECT_EQ(router.location(), opened);
        EXPECT_FALSE(router.pendingLocation().has_value());
        if (opened != u"/"_s) {
            ASSERT_TRUE(router.pop());
            QApplication::processEvents();
            EXPECT_EQ(router.location(), u"/"_s);
        }
        router.go(u"/"_s);
        QApplication::processEvents();
        EXPECT_EQ(router.location(), u"/"_s);
    }
}

} // namespace
} // namespace korvan

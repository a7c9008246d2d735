/*
 * Runs the home page's cards, its store selector, the location kept over a sign-in and the quick
 * actions against the stack. In the card tests a second signed-in client makes the change, and the
 * card under test has to learn of it through its own joined channels. A company's isolation is
 * checked by the card's generation as well as by its rows, because a needless reload would leave
 * the rows alike. The quick actions run on the home module's own routes, with services from the
 * shared locator: these are registered before the router is built, and the router is destroyed
 * before the locator is reset.
 */
#include "core/di/service_locator.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/routes/app_router.h"
#include "core/time/clock.h"
#include "core/widgets/snack_bar.h"
#include "features/home/blocs/dashboard_note_list_cubit.h"
#include "features/home/blocs/dashboard_task_list_cubit.h"
#include "features/home/home_module.h"
#include "features/home/ui/home_screen.h"
#include "features/home/ui/quick_action_button.h"
#include "features/home/ui/store_selector_dialog.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/ui/staff_picker.h"
#include "features/notes/data/notes_repository.h"
#include "features/onboarding/data/session_repositories.h"
#include "features/operations/data/operations_repository.h"
#include "features/targets/data/targets_repository.h"
#include "features/targets/services/target_progress_service.h"
#include "features/tickets/data/ticket_repository.h"
#include "l10n/app_localizations.h"

#include "modal_script.h"
#include "staff_on_stack.h"
#include "tasks_on_stack.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace korvan {
namespace {

// Reads long enough for a delivery to have come and its coalesced reload to have run.
void letDeliveriesArrive()
{
    // That nothing arrives cannot be waited for as a condition, so a fixed 1500 ms pass. The
    // events are processed in slices of up to 20 ms, since a plain sleep would keep the deliveries
    // from being handled at all.
    const QDeadlineTimer deadline(1500);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Gives the titles in the order of the rows, so comparing with a list of one title also proves
// that there is just one row.
template<typename Item>
QStringList titlesOf(const ListState<Item> &state)
{
    QStringList titles;
    for (const Item &item : state.rows) {
        // A task's title is a plain string and the other items' title is optional, so each branch
        // compiles only for its own type. An item without a title gives an empty string and still
        // counts as a row.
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
    // Returns a card that has loaded and is listening. Both conditions are needed: a task written
    // after the first load but before the channels are joined could be missed by both. The test
    // that takes the card closes it.
    std::shared_ptr<DashboardTaskListCubit> myTasks()
    {
        auto holder = std::make_shared<DashboardTaskListCubit>(
            DashboardTaskListCubit::over(std::make_shared<TasksRepository>(m_client), m_mine.companyId, m_mine.staffId),
            Clock::system());
        holder->startListening();
        EXPECT_TRUE(testing::waitUntil(
            [&] { return holder->state().status == ListStatus::ready && testing::allChannelsJoined(*m_client); }));
        return holder;
    }
};

// Follows one task from its creation to its completion, then has another company create one that
// must leave the card untouched.
TEST_F(HomeCardsOnStack, ATaskCompletedElsewhereLeavesMyTasksAndAnotherCompanysNeverReachesIt)
{
    const auto holder = myTasks();
    EXPECT_TRUE(holder->state().rows.empty());
    // The same user over a second connection, so the card's own client takes no part in the change
    // and can only be told of it by the stack.
    const TasksRepository elsewhere(testing::signedInClient(m_stack, m_mine.user.email, m_mine.user.password));
    const TaskModel task = testing::runTask(elsewhere.createTask(draft(u"da chiudere"_s, std::nullopt, m_mine.storeId),
                                                                 {m_mine.staffId}, {}, m_mine.staffId));
    ASSERT_TRUE(testing::waitUntil([&] { return titlesOf(holder->state()) == QStringList{u"da chiudere"_s}; }));

    // Completing the task takes it off the card without deleting it.
    testing::runTask(elsewhere.updateTaskStatus(TaskStatus::completed, *task.id, m_mine.staffId));
    ASSERT_TRUE(testing::waitUntil([&] { return holder->state().rows.empty(); }));

    // Reloads caused by my own two changes may still be on their way. They must be over before the
    // generation is read, or they would be taken for the other company's doing.
    letDeliveriesArrive();
    const quint64 before = holder->generation();
    const TasksRepository theirs(testing::signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password));
    (void)testing::runTask(
        theirs.createTask(draft(u"loro"_s, std::nullopt, m_theirs.storeId), {m_theirs.staffId}, {}, m_theirs.staffId));
    letDeliveriesArrive();
    // The empty rows below would also be seen after a reload that found nothing. The unchanged
    // generation shows that the foreign task caused no reload.
    EXPECT_EQ(holder->generation(), before);
    EXPECT_TRUE(holder->state().rows.empty());
    holder->close();
}

TEST_F(HomeCardsOnStack, ASharedNoteReachesTheNotesCardAndAnotherCompanysNever)
{
    // The company and staff ids are copied into the sources, so a repository does not depend on
    // the tenant it was made from.
    const auto notesOf = [&](const testing::TestTenant &tenant, const std::shared_ptr<supabase::Client> &client) {
        const QString company = tenant.companyId;
        const QString staff = tenant.staffId;
        return std::make_shared<NotesRepository>(
            client, [company] { return std::optional<QString>(company); },
            [staff] { return std::optional<QString>(staff); });
    };
    // A colleague of the same company on another workstation, with an account of their own.
    const testing::TestUser user = m_admin->createSignedInUser(u"colleague"_s);
    // Starts as a copy of my tenant for the company's sake and then gets a staff id of its own.
    // Only these two ids are used from it; the sign-in below takes the new user's data directly.
    testing::TestTenant colleague = m_mine;
    // This row ties the new account to my company as a member who has joined. It is written before
    // the colleague signs in.
    colleague.staffId = m_admin
                            ->insert(u"staff_members"_s, {{"company_id", m_mine.companyId},
                                                          {"name", "Bruno"},
                                                          {"user_id", user.id},
                                                          {"has_joined", true},
                                                          {"email", user.email}})
                            .value("id")
                            .toString();
    const auto theirNotes = notesOf(colleague, testing::signedInClient(m_stack, user.email, user.password));

    auto holder = std::make_shared<DashboardNoteListCubit>(
        DashboardNoteListCubit::over(notesOf(m_mine, m_client), m_mine.companyId, m_mine.staffId), Clock::system());
    holder->startListening();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return holder->state().status == ListStatus::ready && testing::allChannelsJoined(*m_client); }));

    // The author is the colleague and the card belongs to me, so it is the sharing with all that
    // brings the note to the card.
    NoteModel shared = NoteModel::empty(m_mine.companyId, colleague.staffId);
    shared.title = u"per tutti"_s;
    shared.isSharedAll = true;
    (void)testing::runTask(theirNotes->saveNote(shared));
    ASSERT_TRUE(testing::waitUntil([&] { return titlesOf(holder->state()) == QStringList{u"per tutti"_s}; }));

    // As with the tasks, the reloads of the first note must have run before the generation is
    // taken as the mark to compare with.
    letDeliveriesArrive();
    const quint64 before = holder->generation();
    const auto strangerNotes =
        notesOf(m_theirs, testing::signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password));
    NoteModel foreign = NoteModel::empty(m_theirs.companyId, m_theirs.staffId);
    foreign.title = u"di altri"_s;
    // The foreign note is shared with all too, which leaves the company as the only thing that
    // keeps it away.
    foreign.isSharedAll = true;
    (void)testing::runTask(strangerNotes->saveNote(foreign));
    letDeliveriesArrive();
    EXPECT_EQ(holder->generation(), before);
    EXPECT_EQ(titlesOf(holder->state()), QStringList{u"per tutti"_s});
    holder->close();
}

// A route whose page is an empty label owned by the parent it is given, for tests that look at
// where the router goes and not at what it shows.
RouteDefinition plainPage(const QString &path, const QString &name)
{
    return {path, name, false,
            [](AppRouter &, const RouteState &, QWidget *parent) { return RoutePage{.widget = new QLabel(parent)}; }};
}

// The store selector and the kept location, over a session the program loads from the stack.
class HomeScreenOnStack : public testing::StaffOnStack
{};

// The member gets a second store, so the dialog must list two rows, one of them marked as current.
TEST_F(HomeScreenOnStack, TheStoreSelectorListsTheMembersStoresAndARowSwitchesTheSession)
{
    // Stored before the session and the staff are loaded, so that both find the member in two
    // stores.
    m_admin->insert(u"staff_in_stores"_s, {{"staff_member_id", m_tenant.staffId}, {"store_id", m_secondStore}});
    const auto session = sessionOver(m_client);
    const auto staff = std::make_shared<StaffCubit>(m_repository, session);
    // The dialog's rows are looked up right after it is made, so the member's stores must have
    // arrived by then.
    ASSERT_TRUE(testing::waitUntil([&] { return staff->state().storesByStaff.contains(m_tenant.staffId); }));
    StoreSelectorDialog dialog(session, staff);
    const QList<QPushButton *> rows = dialog.findChildren<QPushButton *>(u"storeSelectorRow"_s);
    ASSERT_EQ(rows.size(), 2);
    int current = 0;
    QPushButton *other = nullptr;
    // With two rows and exactly one of them current, the row left in other is the store to switch
    // to. The two checks after the loop make sure of this.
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
    // The dialog is never run and nothing is waited for: the click itself has to switch the
    // session and accept the dialog.
    EXPECT_EQ(session->state().currentStore->id, m_secondStore);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// A full disk or a read-only configuration folder must not end the program at a click: the store changes for
// the session and the page behind the selector says the choice will not be remembered.
TEST_F(HomeScreenOnStack, AStoreChosenWhenThePreferencesCannotBeWrittenHoldsForTheSessionAndSaysSo)
{
    m_admin->insert(u"staff_in_stores"_s, {{"staff_member_id", m_tenant.staffId}, {"store_id", m_secondStore}});
    // The preferences go into a folder of their own, so that this folder alone can be made
    // unusable while the rest of the temporary directory stays as it is.
    const auto session = sessionOver(m_client, u"config/preferences.json"_s);
    const auto staff = std::make_shared<StaffCubit>(m_repository, session);
    ASSERT_TRUE(testing::waitUntil([&] { return staff->state().storesByStaff.contains(m_tenant.staffId); }));
    // The preferences folder turns into a plain file: nothing can be written under it any more.
    ASSERT_TRUE(QDir(m_dir.filePath(u"config"_s)).removeRecursively());
    // Done only after the session has loaded, so that the failure falls on the write made by the
    // click. Closing the file leaves it on the disk, where its name blocks the folder.
    QFile blocker(m_dir.filePath(u"config"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QWidget page;
    page.resize(800, 600);
    page.show();
    // The dialog is declared after its parent and so destroyed before it, as both live on the
    // stack of this function.
    StoreSelectorDialog dialog(session, staff, &page);
    QPushButton *other = nullptr;
    for (QPushButton *row : dialog.findChildren<QPushButton *>(u"storeSelectorRow"_s))
        if (!row->property("current").toBool())
            other = row;
    ASSERT_NE(other, nullptr);
    other->click();
    EXPECT_EQ(session->state().currentStore->id, m_secondStore);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Looked for on the page and not on the dialog, which has closed by now and would take the
    // notice with it.
    SnackBar *notice = SnackBar::current(&page);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), kStoreNotRememberedText);
}

// Each round asks for a location while signed out, signs in, and then checks both where the router
// lands and that nothing is kept for later.
TEST_F(HomeScreenOnStack, ALocationAskedBeforeSignInOpensOnceAndOneThatIsNoPageIsDropped)
{
    // The first is a page and is opened after the sign-in. The second matches no route, so the
    // user lands on the home page instead.
    for (const auto &[asked, opened] :
         std::vector<std::pair<QString, QString>>{{u"/tasks"_s, u"/tasks"_s}, {u"/nowhere"_s, u"/"_s}}) {
        SCOPED_TRACE(asked.toStdString());
        // A new client for each round, because the one from the round before is signed in and
        // would never be sent to the login page.
        auto client = std::make_shared<supabase::Client>(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
        testing::runTask(client->initialize());
        auto preferences = std::make_shared<PreferencesStore>(m_dir.filePath(u"kept.json"_s));
        auto session = std::make_shared<SessionCubit>(client, SessionRepositories::over(client).loads(), preferences);
        // The router is to be asked only once the session knows that nobody is signed in; until
        // then it would be answering for a session still loading.
        ASSERT_TRUE(testing::waitUntil([&] { return session->state().status == SessionStatus::unauthenticated; }));
        std::vector<RouteDefinition> routes{{u"/"_s, u"home"_s, false,
                                             [](AppRouter &router, const RouteState &, QWidget *parent) {
                                                 return RoutePage{.widget =
                                                                      new HomeScreen(router, {}, {}, nullptr, parent)};
                                             }},
                                            plainPage(u"/login"_s, u"login"_s),
                                            plainPage(u"/tasks"_s, u"tasks"_s)};
        // Declared before the router that has it as parent, so the router is destroyed first.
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
        // Lets any navigation still queued run, so that the location is checked again after it has
        // settled.
        QApplication::processEvents();
        EXPECT_EQ(router.location(), opened);
        EXPECT_FALSE(router.pendingLocation().has_value());
        // The tasks page is opened over the home page, so one step back must lead there. In the
        // second round the router is already at home and there is nothing to step back from.
        if (opened != u"/"_s) {
            ASSERT_TRUE(router.pop());
            QApplication::processEvents();
            EXPECT_EQ(router.location(), u"/"_s);
        }
        // Going home once more must not bring the asked location back, which shows that it was
        // used up by the first opening.
        router.go(u"/"_s);
        QApplication::processEvents();
        EXPECT_EQ(router.location(), u"/"_s);
    }
}

// The home route as the program builds it, its quick actions opening routes that stand in for the editors.
class HomeRouteOnStack : public testing::StaffOnStack
{
protected:
    // Builds everything the home route needs from the stack and shows it in a host window. The
    // registrations come before the router, since its pages may ask for the services as soon as
    // they are built.
    void SetUp() override
    {
        StaffOnStack::SetUp();
        if (noStack())
            return;
        installAppLocalizations(m_host);
        m_session = sessionOver(m_client);
        m_staff = std::make_shared<StaffCubit>(m_repository, m_session);
        const QString company = m_tenant.companyId;
        const QString member = m_tenant.staffId;
        sl().registerSingleton<TasksRepository>(std::make_shared<TasksRepository>(m_client));
        sl().registerSingleton<NotesRepository>(std::make_shared<NotesRepository>(
            m_client, [company] { return std::optional<QString>(company); },
            [member] { return std::optional<QString>(member); }));
        sl().registerSingleton<StaffCubit>(m_staff);
        sl().registerSingleton<StaffRepository>(m_repository);
        sl().registerSingleton<OperationsRepository>(std::make_shared<OperationsRepository>(m_client));
        // The store is read from the tenant at each call, through this, while the company was
        // copied above. Both hold for as long as the fixture does.
        sl().registerSingleton<TicketRepository>(std::make_shared<TicketRepository>(
            m_client, nullptr, [company] { return std::optional<QString>(company); },
            [this] { return std::optional<QString>(m_tenant.storeId); }));
        sl().registerSingleton<TargetsRepository>(
            std::make_shared<TargetsRepository>(m_client, [company] { return std::optional<QString>(company); }));
        sl().registerSingleton<TargetProgressService>(std::make_shared<TargetProgressService>(m_client));
        sl().registerSingleton<AppLifecycle>(std::make_shared<AppLifecycle>());
        // The home module's own routes are kept as they are, and the five editors' routes are
        // added behind them.
        std::vector<RouteDefinition> routes = homeModule().routes;
        for (const auto &[path, name] :
             std::vector<std::pair<QString, QString>>{{u"/operations/form/:id"_s, u"operation-form"_s},
                                                      {u"/tickets/form/:id"_s, u"ticket-form"_s},
                                                      {u"/orders/form/:id"_s, u"customer-order-form"_s},
                                                      {u"/notes/edit/:id"_s, u"note-form"_s},
                                                      {u"/tasks/form/:id"_s, u"task-form"_s}}) {
            routes.push_back({path, name, false, [this](AppRouter &, const RouteState &state, QWidget *parent) {
                                  m_opened = state;
                                  return RoutePage{.widget = new QLabel(parent)};
                              }});
        }
        m_router = std::make_unique<AppRouter>(m_session, std::move(routes), u"/"_s, &m_host);
        m_host.resize(900, 700);
        m_router->content()->resize(900, 700);
        m_host.show();
    }
    // The router goes first because its pages use the services, then the locator lets go of them,
    // and the parent fixture is taken down last.
    void TearDown() override
    {
        m_router.reset();
        sl().reset();
        StaffOnStack::TearDown();
    }

    // Finds a button by its visible text on the page shown now, or gives null. It searches again
    // at each call, so no pointer is kept to a page that may have been left.
    QuickActionButton *action(const QString &label) const
    {
        for (QuickActionButton *button : m_router->currentPage()->findChildren<QuickActionButton *>()) {
            if (button->text() == label)
                return button;
        }
        return nullptr;
    }

    // Declared before the router, which has it as parent, and so outlives it.
    QWidget m_host;
    std::shared_ptr<SessionCubit> m_session;
    std::shared_ptr<StaffCubit> m_staff;
    std::unique_ptr<AppRouter> m_router;
    RouteState m_opened;
};

TEST_F(HomeRouteOnStack, EachQuickActionOpensItsEditorForTheActingMember)
{
    // In this mode the signed-in member acts without being picked, so a click leads straight to
    // the editor and no dialog has to be answered.
    m_session->setIsSingleUserMode(true);
    for (const auto &[label, route] :
         std::vector<std::pair<QString, QString>>{{u"Operazione"_s, u"operation-form"_s},
                                                  {u"Nuova assistenza"_s, u"ticket-form"_s},
                                                  {u"Ordine Cliente"_s, u"customer-order-form"_s},
                                                  {u"Attività"_s, u"task-form"_s}}) {
        SCOPED_TRACE(label.toStdString());
        ASSERT_NE(action(label), nullptr);
        action(label)->click();
        QApplication::processEvents();
        EXPECT_EQ(m_opened.name, route);
        EXPECT_EQ(m_opened.pathParameter(u"id"_s), u"new"_s);
        // The pointer form of the cast gives null for another type instead of throwing, so it also
        // serves to show that the task form gets no such extra.
        const auto *extra = std::any_cast<NewRecordExtra>(&m_opened.extra);
        if (route == u"task-form"_s) {
            EXPECT_EQ(extra, nullptr);
        } else {
            ASSERT_NE(extra, nullptr);
            EXPECT_EQ(extra->createdBy.id, m_tenant.staffId);
        }
        // Back to the home page before the next round, since action() searches only the current
        // page.
        ASSERT_TRUE(m_router->pop());
        QApplication::processEvents();
    }
    // "Nota" stores an empty note first and opens the editor on it.
    action(u"Nota"_s)->click();
    // The note goes to the stack first, so the editor opens some time after the click. The name
    // left from the last round is that of the task form, so an old value cannot end this wait.
    ASSERT_TRUE(testing::waitUntil([&] { return m_opened.name == u"note-form"_s; }));
    const NoteModel *note = std::any_cast<NoteModel>(&m_opened.extra);
    ASSERT_NE(note, nullptr);
    // The id in the path and the id of the note passed along must be the same, and the row read
    // below shows that it is a stored one.
    EXPECT_EQ(note->id, m_opened.pathParameter(u"id"_s));
    EXPECT_EQ(m_admin->select(u"notes"_s, u"id"_s, *note->id).size(), 1);
}

// Single user mode is not turned on here, so the quick action asks who is acting before it opens
// anything.
TEST_F(HomeRouteOnStack, ADismissedStaffPickerOpensNothing)
{
    // Set up before the click, because a modal dialog can hold the click until it is closed. Its
    // one step rejects the picker.
    testing::ModalScript script({[](QDialog &dialog) { dialog.reject(); }});
    action(u"Operazione"_s)->click();
    QApplication::processEvents();
    EXPECT_EQ(script.dialogsSeen(), 1);
    EXPECT_TRUE(m_opened.name.isEmpty());
    EXPECT_EQ(m_router->location(), u"/"_s);
}

} // namespace
} // namespace korvan

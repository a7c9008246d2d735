/*
 * Builds the home page and its two dashboard cards as real widgets and checks what they show and
 * where a click leads. The fixture's router holds plain pages and its callbacks only write to
 * `asked`, so a test clicks and then reads either that list or the router's location. Cards get
 * their rows from cubits whose load functions are lambdas in the test, and these often read local
 * variables that the test changes between two loads. Answers arrive through the event loop, so a
 * test waits for a widget or a location before it checks the result.
 */
#include "core/lifecycle/app_lifecycle.h"
#include "core/routes/app_router.h"
#include "core/time/manual_clock.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/max_extent_grid.h"
#include "core/widgets/progress_spinner.h"
#include "features/home/blocs/dashboard_note_list_cubit.h"
#include "features/home/blocs/dashboard_task_list_cubit.h"
#include "features/home/ui/dashboard_note_list_card.h"
#include "features/home/ui/dashboard_task_list_card.h"
#include "features/home/ui/home_screen.h"
#include "features/home/ui/quick_action_button.h"
#include "features/home/ui/store_selector_dialog.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "holder_test_support.h"
#include "l10n/app_localizations.h"
#include "router_test_support.h"
#include "run_task.h"
#include "shown_icons.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// What the page did to one holder, in order.
struct HolderLog
{
    // Holds "start", "stop" and "context:" followed by a store id, one entry for each call.
    std::vector<QString> calls;
};

// The log is shared because the callbacks move into the page with the holder while the test goes
// on reading what they wrote.
HomeCardHolder loggedHolder(std::shared_ptr<HolderLog> log, bool followsSession)
{
    HomeCardHolder holder{.startListening = [log] { log->calls.push_back(u"start"_s); },
                          .stopListening = [log] { log->calls.push_back(u"stop"_s); }};
    // A holder that ignores the session leaves updateContext unset, so the page has to cope with
    // holders that lack it.
    if (followsSession)
        holder.updateContext = [log](const DashboardContext &c) {
            // A missing store id is written as "-", which makes the first context of a session
            // without a store read "context:-".
            log->calls.push_back(u"context:"_s + c.storeId.value_or(u"-"_s));
        };
    return holder;
}

class HomeScreenTest : public ::testing::Test
{
protected:
    // The host gets its localizations and is shown before any page exists. A child widget becomes
    // visible only under a visible parent, so pages opened under a hidden host would stay hidden.
    void SetUp() override
    {
        installAppLocalizations(host);
        // Wider than the widest page tested, which is 1600 pixels.
        host.resize(1700, 900);
        host.show();
        session = sessionWithoutBackend(dir, true);
        std::vector<RouteDefinition> routes;
        // These are the places the tests navigate to or ask about. The ":id" part stands for one
        // path segment, so "/tasks/form/:id" covers both "/tasks/form/new" and "/tasks/form/b".
        for (const auto &[path, name] : std::vector<std::pair<QString, QString>>{{u"/"_s, u"home"_s},
                                                                                 {u"/tasks"_s, u"tasks"_s},
                                                                                 {u"/tasks/form/:id"_s, u"task-form"_s},
                                                                                 {u"/notes"_s, u"notes"_s},
                                                                                 {u"/notes/edit/:id"_s, u"note-form"_s},
                                                                                 {u"/master-data"_s, u"master-data"_s}})
            routes.push_back(simplePage(path, name, false));
        // The router starts at "/", which is also what a test compares with to show that nothing
        // was opened.
        router = std::make_unique<AppRouter>(session, std::move(routes), u"/"_s);
    }

    // The page has two owners, the host as its parent and the returned pointer. This works because
    // the pointer dies at the end of the test body, and a deleted child takes itself off its
    // parent's list before the host goes. The page must therefore not be kept beyond the test.
    std::unique_ptr<HomeScreen> open(HomeScreen::Content content = {}, int width = 1000)
    {
        auto page = std::make_unique<HomeScreen>(*router, std::move(content), actions, &lifecycle, &host);
        page->resize(width, 800);
        page->show();
        // Lets the pending show and layout events run, so that sizes and positions are real when
        // the test reads them.
        QApplication::processEvents();
        return page;
    }

    QWidget host;
    // Declared before the session, so the folder is removed only after the fixture has let go of
    // the session that was given it.
    QTemporaryDir dir;
    std::shared_ptr<SessionCubit> session;
    std::unique_ptr<AppRouter> router;
    AppLifecycle lifecycle;
    // Filled in click order: the route passed to newRecord, or the fixed words "note" and
    // "store-selector" from the other two callbacks.
    std::vector<QString> asked;
    HomeScreen::Actions actions{.newRecord = [this](const QString &route) { asked.push_back(route); },
                                .newNote = [this] { asked.push_back(u"note"_s); },
                                .chooseStore = [this] { asked.push_back(u"store-selector"_s); }};
};

// Passed by address as a card factory. The parent owns the label, and the object name lets a test
// find the cards again inside the grid.
QWidget *plainCard(QWidget *parent)
{
    auto *card = new QLabel(u"card"_s, parent);
    card->setObjectName(u"plainCard"_s);
    return card;
}

// One page is resized through all widths instead of being opened anew, so the test also covers a
// window that changes size while it is open.
TEST_F(HomeScreenTest, TheWidthDecidesHeaderColumnsAndCardHeight)
{
    struct Case
    {
        int width;
        bool headerScrolls;
        int columns;
        int cardHeight;
    };
    // The pairs 599/600 and 649/650 sit on either side of the two breakpoints. The header stops
    // scrolling away at 600, but the second column and the taller card come only at 650, so from
    // 600 to 649 a fixed header stands over one column of cards 268 high.
    const std::vector<Case> cases{{599, true, 1, 268},  {600, false, 1, 268},  {649, false, 1, 268},
                                  {650, false, 2, 290}, {1000, false, 2, 290}, {1100, false, 3, 290},
                                  {1600, false, 4, 290}};
    HomeScreen::Content content;
    // Five cards are one more than the widest row of four, so the number of cards never limits the
    // number of columns.
    for (int i = 0; i < 5; ++i)
        content.gridCards.push_back(&plainCard);
    const auto page = open(std::move(content));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        page->resize(c.width, 800);
        // A resize only queues part of the layout work; without this the grid could still report
        // the columns of the previous width.
        QApplication::processEvents();
        EXPECT_EQ(page->headerScrollsAway(), c.headerScrolls);
        EXPECT_EQ(page->cardHeight(), c.cardHeight);
        auto *grid = page->findChild<MaxExtentGrid *>(u"homeCardGrid"_s);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->columnCount(), c.columns);
        const QList<QLabel *> cards = grid->findChildren<QLabel *>(u"plainCard"_s);
        ASSERT_EQ(cards.size(), 5);
        EXPECT_EQ(cards.first()->height(), c.cardHeight);
        // From 650 pixels up a card may be at most 500 wide, and a narrower page limits it only by
        // its own width.
        EXPECT_LE(cards.first()->width(), c.width >= 650 ? 500 : c.width);
    }
}

TEST_F(HomeScreenTest, SlotsWithoutACardLeaveNoGapAboveTheGrid)
{
    const auto page = open();
    auto *quick = page->findChild<QScrollArea *>(u"homeQuickActions"_s);
    auto *grid = page->findChild<MaxExtentGrid *>(u"homeCardGrid"_s);
    ASSERT_TRUE(quick && grid);
    EXPECT_EQ(grid->parentWidget(), quick->parentWidget());
    // Grid and quick actions share a parent, so one layout orders both. Adjacent indexes mean that
    // an empty slot leaves neither a widget nor a spacer between them.
    auto *column = static_cast<QBoxLayout *>(quick->parentWidget()->layout());
    EXPECT_EQ(column->indexOf(grid), column->indexOf(quick) + 1);
}

TEST_F(HomeScreenTest, QuickActionsComeInOrderAndEachAsksForItsEditor)
{
    const auto page = open();
    // findChildren follows the order in which children were added to their parents, so the labels
    // come out in the order the buttons were made. The click loops below rely on the same order.
    const QList<QuickActionButton *> buttons = page->findChildren<QuickActionButton *>();
    QStringList labels;
    for (QuickActionButton *button : buttons)
        labels << button->text();
    EXPECT_EQ(labels,
              (QStringList{u"Operazione"_s, u"Nuova assistenza"_s, u"Ordine Cliente"_s, u"Nota"_s, u"Attività"_s}));
    // Repair tools, a cart with a plus, a note with a plus and a ticked task: each names what it starts.
    const std::vector<KorvanIcon> glyphs{KorvanIcon::add, KorvanIcon::build, KorvanIcon::addShoppingCart,
                                         KorvanIcon::noteAdd, KorvanIcon::taskAlt};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(buttons[i]->glyph(), glyphs[i]) << labels[i].toStdString();
        EXPECT_FALSE(buttons[i]->icon().isNull()) << labels[i].toStdString();
    }
    // The fifth button is left out because it goes through the router and not through the
    // callbacks.
    for (int i = 0; i < 4; ++i)
        buttons[i]->click();
    EXPECT_EQ(asked,
              (std::vector<QString>{u"operation-form"_s, u"ticket-form"_s, u"customer-order-form"_s, u"note"_s}));
    // "Attività" asks nobody who acts: the new-task editor opens at once.
    buttons[4]->click();
    QApplication::processEvents();
    // "new" takes the place of the id in "/tasks/form/:id", so the editor for a new task needs no
    // route of its own.
    EXPECT_EQ(router->location(), u"/tasks/form/new"_s);
}

TEST_F(HomeScreenTest, TheHeaderGreetsAndTheStoreChipFollowsTheSessionAndOpensTheSelector)
{
    const auto page = open();
    // The label may shorten what it paints, so the test compares the full text, which does not
    // depend on the width.
    EXPECT_EQ(page->findChild<ElidedLabel *>(u"homeGreeting"_s)->fullText(), u"Bentornato, Utente! 👋"_s);
    auto *chip = page->findChild<QToolButton *>(u"homeStoreChip"_s);
    EXPECT_EQ(chip->text(), u"Nessun negozio trovato"_s);
    chip->click();
    EXPECT_EQ(asked, std::vector<QString>{u"store-selector"_s});
    StoreModel store;
    store.id = u"s2"_s;
    store.name = u"Negozio Centro"_s;
    // No events are processed between the change and the check, so the chip has to take the new
    // name within the call itself.
    session->changeStore(store);
    EXPECT_EQ(chip->text(), u"Negozio Centro"_s);
}

TEST_F(HomeScreenTest, TheDashboardLeadsToTheMasterDataHub)
{
    const auto page = open();
    auto *hub = page->findChild<QPushButton *>(u"openMasterDataButton"_s);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->text(), u"Anagrafiche"_s);
    hub->click();
    QApplication::processEvents();
    EXPECT_EQ(router->location(), u"/master-data"_s);
}

TEST_F(HomeScreenTest, LifecycleAndSessionReachTheHolders)
{
    auto follows = std::make_shared<HolderLog>();
    auto keeps = std::make_shared<HolderLog>();
    HomeScreen::Content content{.holders = {loggedHolder(follows, true), loggedHolder(keeps, false)}};
    const auto page = open(std::move(content));
    // The context comes before the start, so a holder knows its store by the time it begins to
    // load. The other holder gets no context at all.
    EXPECT_EQ(follows->calls, (std::vector<QString>{u"context:-"_s, u"start"_s}));
    EXPECT_EQ(keeps->calls, std::vector<QString>{u"start"_s});

    // A resume without a pause restarts every holder.
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::resumed);
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::paused);
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::resumed);
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::hidden);
    // In order: the start on opening, the start from the lone resume, the stop on pause, the start
    // on the second resume and the stop on hidden. Hidden thus stops a holder just as paused does.
    EXPECT_EQ(keeps->calls, (std::vector<QString>{u"start"_s, u"start"_s, u"stop"_s, u"start"_s, u"stop"_s}));

    // A store change reaches only the holder that follows the session, and starts or stops nothing.
    StoreModel store;
    store.id = u"s9"_s;
    store.name = u"Altro"_s;
    session->changeStore(store);
    EXPECT_EQ(follows->calls.back(), u"context:s9"_s);
    EXPECT_EQ(keeps->calls.size(), 5u);
}

TEST_F(HomeScreenTest, AFocusChangeNeitherPausesNorResumes)
{
    auto log = std::make_shared<HolderLog>();
    QWidget window;
    window.show();
    // The watched window is separate from the host, so the page learns of the change through the
    // lifecycle object and not through its own parent.
    lifecycle.watch(&window);
    const auto page = open(HomeScreen::Content{.holders = {loggedHolder(log, false)}});
    QEvent deactivate(QEvent::WindowDeactivate);
    // sendEvent delivers before it returns, so both focus events have been handled when the log is
    // read.
    QApplication::sendEvent(&window, &deactivate);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    EXPECT_EQ(log->calls, std::vector<QString>{u"start"_s});
    // Minimizing does stop the holder. This also shows that the window was being watched, so the
    // silence after the focus events means something.
    window.showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(log->calls.back(), u"stop"_s);
}

TEST_F(HomeScreenTest, AKeptLocationIsAPageOnlyWhenItIsAPathOfTheRouteTable)
{
    // A location counts when it starts with a single slash and its path fits a route, with ":id"
    // filled by "abc" and the query left aside. A missing slash, a double slash, a scheme in
    // front, an unknown path and an empty string are all refused.
    const std::vector<std::pair<QString, bool>> cases{
        {u"/tasks"_s, true},          {u"/tasks/form/abc?x=1"_s, true},   {u"/nowhere"_s, false},
        {u"tasks"_s, false},          {u"//evil.example/tasks"_s, false}, {u"https://evil.example/"_s, false},
        {u"korvan://tasks"_s, false}, {u"javascript:alert(1)"_s, false},  {QString(), false}};
    for (const auto &[location, page] : cases)
        EXPECT_EQ(router->isPageLocation(location), page) << location.toStdString();
}

TEST_F(HomeScreenTest, AMemberWithoutStoresInTheStaffStateHasNoStoreToChoose)
{
    // Nothing is expected to listen on this port, so the staff request fails without a server
    // being set up.
    auto client = std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s);
    auto staff = std::make_shared<StaffCubit>(std::make_shared<StaffRepository>(client), session);
    // The dialog is built only once the staff state has settled on the error, so what it shows
    // does not depend on how fast the request fails.
    ASSERT_TRUE(settle([&] { return staff->state().status == StaffStatus::error; }));
    StoreSelectorDialog dialog(session, staff, &host);
    auto *empty = dialog.findChild<QLabel *>(u"storeSelectorEmpty"_s);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), u"Nessun negozio disponibile."_s);
    EXPECT_TRUE(dialog.findChildren<QPushButton *>(u"storeSelectorRow"_s).isEmpty());
}

// The cards over holders fed by hand.
class DashboardCardsTest : public HomeScreenTest
{
protected:
    // The load function keeps its own copy of items, because the holder calls it long after this
    // function has returned. It calls items again for each load, so a function that reads a
    // changing value gives a new answer each time.
    template<typename Item>
    LiveListSources<Item> answering(std::function<std::vector<Item>()> items)
    {
        return {.load = [items]() { return korvan::testing::atOnce([&]() -> std::vector<Item> { return items(); }); }};
    }
    // A fixed moment, so whether a task is overdue does not depend on when the test runs. At ten
    // in the morning, a minute either way is still the same day.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
};

TaskModel task(const QString &id, const QString &title, std::optional<QDateTime> due, TaskStatus status)
{
    TaskModel t;
    t.id = id;
    t.title = title;
    t.dueDate = due;
    t.status = status;
    return t;
}

TEST_F(DashboardCardsTest, TaskCardShowsEachStateAndRowsOpenTheirTask)
{
    // The load function below refers to this variable, so assigning another function changes what
    // the next load returns. It is declared before the holder and the card and so outlives both.
    std::function<std::vector<TaskModel>()> items = [] { return std::vector<TaskModel>(); };
    auto holder = std::make_shared<DashboardTaskListCubit>(
        LiveListSources<TaskModel>{.load =
                                       [&items]() {
                                           return korvan::testing::atOnce([&]() -> std::vector<TaskModel> {
                                               std::vector<TaskModel> answer = items();
                                               return answer;
                                           });
                                       }},
        clock);
    DashboardTaskListCard card(*router, holder, clock);
    card.resize(500, 290);
    card.show();
    // Before the first startListening the card already shows itself as busy.
    EXPECT_NE(card.findChild<ProgressSpinner *>(u"taskCardBusy"_s), nullptr) << "the shared spinner, not a bar";
    EXPECT_EQ(iconOf(card.findChild<QLabel *>(u"cardHeaderIcon"_s)), KorvanIcon::assignment);
    holder->startListening();
    ASSERT_TRUE(settle([&] { return card.findChild<QLabel *>(u"taskCardEmpty"_s) != nullptr; }));
    EXPECT_EQ(card.findChild<QLabel *>(u"taskCardEmpty"_s)->text(), u"Nessun task in sospeso. Ottimo lavoro!"_s);

    const QDateTime now = clock->now();
    items = [now] {
        return std::vector<TaskModel>{
            task(u"a"_s, u"Chiamare"_s, now.addSecs(-60), TaskStatus::inProgress),
            task(u"b"_s, u"Ordinare"_s, now.addSecs(60), TaskStatus::open),
            task(u"c"_s, u"Senza data"_s, std::nullopt, TaskStatus::open),
            task(u"d"_s, u"Gennaio"_s, QDateTime(QDate(2025, 1, 9), QTime(9, 0)), TaskStatus::open)};
    };
    // A second start without a stop loads again, and the card moves from the empty text to the
    // rows.
    holder->startListening();
    ASSERT_TRUE(settle([&] { return card.findChildren<QPushButton *>(u"taskCardRow"_s).size() == 4; }));
    letAnswersArrive();
    QStringList dues;
    QList<bool> overdue;
    for (QLabel *due : card.findChildren<QLabel *>(u"taskCardDue"_s)) {
        // Only visible labels are counted, so the two lists describe what the user sees.
        if (due->isVisible()) {
            dues << due->text();
            overdue << due->property("overdue").toBool();
        }
    }
    // Dates are written day/month without leading zeros, and a task without one gets a word. The
    // January task is the earliest but stays last, so the rows keep the order of the answer and
    // are not sorted by date.
    EXPECT_EQ(dues, (QStringList{u"5/3"_s, u"5/3"_s, u"Nessuna"_s, u"9/1"_s}));
    // The first two tasks fall on the same day, one minute before and one minute after the clock,
    // and only the first is overdue: the time counts, not just the day. A task without a date is
    // not overdue.
    EXPECT_EQ(overdue, (QList<bool>{true, false, false, true}));
    card.findChildren<QPushButton *>(u"taskCardRow"_s).at(1)->click();
    QApplication::processEvents();
    EXPECT_EQ(router->location(), u"/tasks/form/b"_s);
}

TEST_F(DashboardCardsTest, TaskCardShowsTheFailureWithItsText)
{
    auto holder = std::make_shared<DashboardTaskListCubit>(
        LiveListSources<TaskModel>{.load = []() -> QCoro::Task<std::vector<TaskModel>> {
            throw AppException(u"Errore nel recupero dei task: giù"_s);
            // Never reached, but the keyword makes the lambda a coroutine. The exception is then
            // kept in the task and appears where the task is awaited, not in the call to load.
            co_return std::vector<TaskModel>();
        }},
        clock);
    DashboardTaskListCard card(*router, holder, clock);
    holder->startListening();
    ASSERT_TRUE(settle([&] { return card.findChild<QLabel *>(u"taskCardError"_s) != nullptr; }));
    // This card shows the message of the exception after its own prefix, whereas the note card
    // shows a fixed sentence.
    EXPECT_EQ(card.findChild<QLabel *>(u"taskCardError"_s)->text(),
              u"Errore di caricamento Exception: Errore nel recupero dei task: giù"_s);
}

// The number gives both the id and the text, so note(2) has the id "n2" and the content "testo 2".
// Without a title argument the note has no title at all, which is different from a blank one.
NoteModel note(int n, bool pinned = false, std::optional<QString> title = std::nullopt)
{
    NoteModel m = NoteModel::empty(u"c"_s, u"me"_s);
    m.id = u"n%1"_s.arg(n);
    m.title = title;
    m.content = u"testo %1"_s.arg(n);
    m.isPinned = pinned;
    return m;
}

TEST_F(DashboardCardsTest, NoteCardShowsFourPostItsInOrderWithTheirTitles)
{
    auto holder = std::make_shared<DashboardNoteListCubit>(
        LiveListSources<NoteModel>{.load = []() -> QCoro::Task<std::vector<NoteModel>> {
            // Six notes for four places, with a title that is set, missing and made of two spaces.
            // The lambda captures nothing, so the coroutine can run on without depending on the
            // lambda object.
            co_return std::vector<NoteModel>{
                note(1, true, u"Fissata"_s), note(2), note(3, false, u"  "_s), note(4), note(5), note(6)};
        }},
        clock);
    DashboardNoteListCard card(*router, holder, {});
    card.resize(700, 290);
    card.show();
    holder->startListening();
    ASSERT_TRUE(settle([&] { return !card.findChildren<QPushButton *>(u"notePostIt"_s).isEmpty(); }));
    const QList<QPushButton *> postIts = card.findChildren<QPushButton *>(u"notePostIt"_s);
    ASSERT_EQ(postIts.size(), 4);
    EXPECT_EQ(postIts.first()->width(), DashboardNoteListCard::kPostItWidth);
    QStringList titles;
    for (QLabel *title : card.findChildren<QLabel *>(u"notePostItTitle"_s))
        titles << title->text();
    // A missing title and a blank one get the same substitute: the second and fourth notes have
    // none, the third has only spaces.
    EXPECT_EQ(titles, (QStringList{u"Fissata"_s, u"Senza titolo"_s, u"Senza titolo"_s, u"Senza titolo"_s}));
    EXPECT_EQ(card.findChildren<QLabel *>(u"notePostItPin"_s).size(), 1);
    EXPECT_EQ(iconOf(card.findChild<QLabel *>(u"notePostItPin"_s)), KorvanIcon::pushPin) << "a pin, not a star";
    EXPECT_EQ(iconOf(card.findChild<QLabel *>(u"cardHeaderIcon"_s)), KorvanIcon::stickyNote);
    postIts.at(1)->click();
    QApplication::processEvents();
    EXPECT_EQ(router->location(), u"/notes/edit/n2"_s);
}

TEST_F(DashboardCardsTest, CreateOneNowOpensTheSavedNoteAndAFailedSaveOpensNothing)
{
    auto holder =
        std::make_shared<DashboardNoteListCubit>(answering<NoteModel>([] { return std::vector<NoteModel>(); }), clock);
    // The save function below refers to this flag, so the same card can first fail and then
    // succeed.
    bool fail = true;
    DashboardNoteListCard card(*router, holder, [&fail]() {
        return korvan::testing::atOnce([&]() -> std::optional<NoteModel> {
            if (fail)
                throw AppException(u"Errore nel salvataggio della nota"_s);
            NoteModel created = NoteModel::empty(u"c"_s, u"me"_s);
            created.id = u"nuova"_s;
            return created;
        });
    });
    card.show();
    holder->startListening();
    ASSERT_TRUE(settle([&] { return card.findChild<QPushButton *>(u"createNoteButton"_s) != nullptr; }));
    EXPECT_EQ(iconOf(card.findChild<QLabel *>(u"noteCardEmptyIcon"_s)), KorvanIcon::stickyNote);
    card.findChild<QPushButton *>(u"createNoteButton"_s)->click();
    // A failed save leaves no change to wait for, so the test lets the pending answers come in and
    // then checks that the location is still the start page.
    letAnswersArrive();
    EXPECT_EQ(router->location(), u"/"_s);
    fail = false;
    // The button is still there after the failure and works a second time, so a failed save does
    // not block the card.
    card.findChild<QPushButton *>(u"createNoteButton"_s)->click();
    ASSERT_TRUE(settle([&] { return router->location() == u"/notes/edit/nuova"_s; }));
}

TEST_F(DashboardCardsTest, NoteCardFailureReplacesThePostIts)
{
    bool fail = false;
    auto holder = std::make_shared<DashboardNoteListCubit>(
        LiveListSources<NoteModel>{.load =
                                       [&fail]() {
                                           return korvan::testing::atOnce([&]() -> std::vector<NoteModel> {
                                               if (fail)
                                                   throw AppException(u"Errore nel recupero delle note"_s);
                                               return std::vector<NoteModel>{note(1)};
                                           });
                                       }},
        clock);
    DashboardNoteListCard card(*router, holder, {});
    card.show();
    holder->startListening();
    ASSERT_TRUE(settle([&] { return !card.findChildren<QPushButton *>(u"notePostIt"_s).isEmpty(); }));
    // Changed only after the first post-it has appeared, so the failure meets a card that already
    // has rows.
    fail = true;
    holder->startListening();
    ASSERT_TRUE(settle([&] { return card.findChild<QLabel *>(u"noteCardError"_s) != nullptr; }));
    EXPECT_EQ(card.findChild<QLabel *>(u"noteCardError"_s)->text(), u"Errore nel caricamento delle note."_s);
    // The cubit keeps the note it loaded before, so the card has to put the error ahead of the
    // rows and cannot tell a failure by an empty list.
    EXPECT_EQ(holder->state().rows.size(), 1u);
}

} // namespace

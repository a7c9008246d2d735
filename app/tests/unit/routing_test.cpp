/*
 * Checks how a location becomes a page, first through the pure functions that parse, match and
 * redirect, then through a router over a session without a backend, and last through the shell's
 * menu and the not-found page. The router tests share one fixture, which supplies the host widget,
 * a small route table and the list of state holders made by its form route. Signed-out tests begin
 * on the login page; the others use a session whose load fails, which the router treats like a
 * signed-in one. Widgets replaced by a page change are deleted later, so several tests flush the
 * deferred deletions before they look at the widgets again.
 */
#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "core/layout/app_menu.h"
#include "core/layout/app_shell.h"
#include "core/root/korvan_app.h"
#include "core/routes/app_router.h"
#include "core/routes/not_found_page.h"
#include "core/routes/route_redirect.h"
#include "core/theme/korvan_theme.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "features/onboarding/data/session_repositories.h"
#include "l10n/app_localizations.h"

#include "router_test_support.h"
#include "stack_testing.h"

#include <supabase/client.h>

#include <QAbstractButton>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// ---- The redirect guard ------------------------------------------------------------------------

struct RedirectCase
{
    SessionStatus status;
    QString location;
    // Nullopt means that the location asked for may stay.
    std::optional<QString> target;
    // The location to come back to after sign-in, with its query; nullopt when nothing is to be
    // remembered.
    std::optional<QString> pending;
};

// The table gives each status its own answers, while the loop after it repeats the public paths
// under three statuses. Signed out, "/orders/form/abc?x=1" leads to "/login" and is remembered
// whole, whereas "/" leads there too but is not remembered. In the initial and error statuses
// "/orders" stays where it is.
TEST(RedirectGuard, FollowsTheSessionStatusAndLetsPublicPagesThrough)
{
    using S = SessionStatus;
    const std::vector<RedirectCase> cases{
        {S::unauthenticated, u"/orders/form/abc?x=1"_s, u"/login"_s, u"/orders/form/abc?x=1"_s},
        {S::unauthenticated, u"/"_s, u"/login"_s, std::nullopt},
        {S::unauthenticated, u"/settings"_s, u"/login"_s, u"/settings"_s},
        {S::unauthenticated, u"/login"_s, std::nullopt, std::nullopt},
        {S::unauthenticated, u"/set-password"_s, std::nullopt, std::nullopt},
        {S::authenticated, u"/set-password"_s, std::nullopt, std::nullopt},
        {S::authenticated, u"/login"_s, u"/"_s, std::nullopt},
        {S::authenticated, u"/onboarding"_s, u"/"_s, std::nullopt},
        {S::authenticated, u"/settings"_s, std::nullopt, std::nullopt},
        {S::onboardingRequired, u"/login"_s, u"/onboarding"_s, std::nullopt},
        {S::onboardingRequired, u"/set-password"_s, u"/onboarding"_s, std::nullopt},
        {S::onboardingRequired, u"/onboarding"_s, std::nullopt, std::nullopt},
        {S::initial, u"/orders"_s, std::nullopt, std::nullopt},
        {S::error, u"/orders"_s, std::nullopt, std::nullopt},
    };
    for (const RedirectCase &c : cases) {
        const RouteLocation location = RouteLocation::parse(c.location);
        const RedirectDecision decision = redirectFor(c.status, location, location.path);
        EXPECT_EQ(decision.target, c.target) << c.location.toStdString() << " status " << int(c.status);
        EXPECT_EQ(decision.pendingLocation, c.pending) << c.location.toStdString();
    }
    // A default RedirectDecision means no target and nothing pending. The onboarding status
    // matters most here, because the table shows it sending even "/login" and "/set-password" to
    // "/onboarding".
    for (const SessionStatus status : {S::unauthenticated, S::onboardingRequired, S::authenticated}) {
        for (const QString &path : {u"/upload/customer/42?companyId=7"_s, u"/financing/abc"_s, u"/upload-success"_s}) {
            const RouteLocation location = RouteLocation::parse(path);
            EXPECT_EQ(redirectFor(status, location, location.path), RedirectDecision{}) << path.toStdString();
        }
    }
}

// ---- Locations, parameters and the id rule -------------------------------------------------------

TEST(RouteLocationTest, SplitsAndRebuildsALocation)
{
    // The three parts are stored without their "?" and "#", and toString() puts the signs back.
    const RouteLocation location = RouteLocation::parse(u"/orders/form/abc?x=1#top"_s);
    EXPECT_EQ(location.path, u"/orders/form/abc"_s);
    EXPECT_EQ(location.query, u"x=1"_s);
    EXPECT_EQ(location.fragment, u"top"_s);
    EXPECT_EQ(location.toString(), u"/orders/form/abc?x=1#top"_s);
    // An empty location counts as the home page, so a parsed path is not empty even then.
    EXPECT_EQ(RouteLocation::parse(QString()).path, u"/"_s);
    EXPECT_EQ(matchRoutePath(u"/tickets/form/:id"_s, u"/tickets/form/t9"_s)->value(u"id"_s), u"t9"_s);
    // A parameter needs a segment of its own: "/tickets/form" has two segments and the pattern
    // three, so there is no match instead of an empty id.
    EXPECT_FALSE(matchRoutePath(u"/tickets/form/:id"_s, u"/tickets/form"_s).has_value());
    EXPECT_EQ(fillRoutePath(u"/upload/:type/:id"_s, {{u"type"_s, u"ticket"_s}, {u"id"_s, u"42"_s}}),
              u"/upload/ticket/42"_s);
}

// A path without an id behaves like "new": the record's id "t1" is ignored in both rows and the
// result is nullopt. Only with a real path id such as "t9" does the record's "t1" win.
TEST(RouteIdRule, NewWinsThenTheRecordsIdThenThePaths)
{
    struct Case
    {
        std::optional<QString> pathId;
        std::optional<QString> recordId;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {u"new"_s, u"t1"_s, std::nullopt},
        {std::nullopt, u"t1"_s, std::nullopt},
        {u"t9"_s, u"t1"_s, u"t1"_s},
        {u"t9"_s, std::nullopt, u"t9"_s},
    };
    for (const Case &c : cases) {
        RouteState state;
        // The parameter is left out, not inserted empty, so that the second row tests a route that
        // has no id at all.
        if (c.pathId)
            state.pathParameters.insert(u"id"_s, *c.pathId);
        EXPECT_EQ(resolveRouteId(state, c.recordId), c.expected) << c.pathId.value_or(u"-"_s).toStdString();
    }
}

// ---- The router on a session ---------------------------------------------------------------------

using testing::SimplePage;

// Adds nothing to StateHolder; the tests only need an object whose isClosed() they can ask.
class Probe final : public StateHolder
{};

RouteDefinition page(const QString &path, const QString &name, bool inShell)
{
    // Inside namespace korvan the name testing means korvan::testing, which is why googletest's
    // own names are written with a leading "::" in these tests.
    return testing::simplePage(path, name, inShell);
}

using Created = std::shared_ptr<std::vector<std::shared_ptr<Probe>>>;

// Builds the table the router tests run on. It leaves out the public upload and financing paths,
// so those locations show the not-found page here even though the guard lets them through.
std::vector<RouteDefinition> shellRoutes(const Created &created)
{
    std::vector<RouteDefinition> routes{page(u"/login"_s, u"login"_s, false),
                                        page(u"/onboarding"_s, u"onboarding"_s, false)};
    // The names matter as well as the paths: the menu tests look for buttons such as "menu_tasks"
    // and "menu_customer-orders", which carry the route's name.
    const std::vector<std::pair<QString, QString>> inShell{
        {u"/"_s, u"home"_s},
        {u"/operations"_s, u"operations"_s},
        {u"/tickets"_s, u"tickets"_s},
        {u"/orders"_s, u"customer-orders"_s},
        {u"/tasks"_s, u"tasks"_s},
        {u"/notes"_s, u"notes"_s},
        {u"/targets"_s, u"targets"_s},
        {u"/master-data/customers"_s, u"customers"_s},
        {u"/master-data/providers"_s, u"providers"_s},
        {u"/master-data/products"_s, u"products"_s},
        {u"/master-data/staff"_s, u"staff"_s},
        {u"/settings"_s, u"settings"_s},
        {u"/settings/themeSettings"_s, u"themeSettings"_s},
    };
    for (const auto &[path, name] : inShell)
        routes.push_back(page(path, name, true));
    // A form with a state holder of its own.
    routes.push_back(
        {u"/tasks/form/:id"_s, u"task-form"_s, false, [created](AppRouter &, const RouteState &state, QWidget *parent) {
             // Runs each time the form is opened, so the size of the list tells how many pages
             // were built. The list shares ownership of the Probe, so a test can still ask whether
             // it is closed after the page has gone.
             created->push_back(std::make_shared<Probe>());
             return RoutePage{.widget = new SimplePage(state.pathParameter(u"id"_s), parent),
                              .holders = {created->back()}};
         }});
    return routes;
}

// A session without a backend: signed out, or, with a stored sign-in, in error once its load fails.
class RouterTest : public ::testing::Test
{
protected:
    void SetUp() override { installAppLocalizations(m_host); }

    std::shared_ptr<SessionCubit> makeSession(bool signedIn) { return testing::sessionWithoutBackend(m_dir, signedIn); }

    // Builds the session, then the router, then shows the host at a width of 1200, which is above
    // the limit of 900 and so gives the shell its side menu. The caller owns the router and must
    // let it go before the fixture's host; a local variable in the test does that.
    std::unique_ptr<AppRouter> makeRouter(bool signedIn, const QString &initial = u"/"_s)
    {
        auto router = std::make_unique<AppRouter>(makeSession(signedIn), shellRoutes(m_created), initial, &m_host);
        m_host.resize(1200, 800);
        router->content()->resize(1200, 800);
        m_host.show();
        return router;
    }

    // Outlives each test's router, which was given a pointer to it.
    QWidget m_host;
    QTemporaryDir m_dir;
    Created m_created = std::make_shared<std::vector<std::shared_ptr<Probe>>>();
};

TEST_F(RouterTest, SignedOutPublicPagesStayAndUnknownOnesShowTheNotFoundPage)
{
    const auto router = makeRouter(false);
    // The router was started at "/", and the guard has already led it to the login page.
    EXPECT_EQ(router->location(), u"/login"_s);
    EXPECT_FALSE(router->pendingLocation().has_value()); // "/" is never kept

    for (const QString &location : {u"/upload/customer/42?companyId=7"_s, u"/financing/abc"_s, u"/upload-success"_s}) {
        // The location stays as asked although the page is the not-found one, which shows that the
        // guard and the route table decide separately.
        router->go(location);
        EXPECT_EQ(router->location(), location);
        EXPECT_NE(qobject_cast<NotFoundPage *>(router->currentPage()), nullptr) << location.toStdString();
    }
    EXPECT_FALSE(router->pendingLocation().has_value());

    // Both attempts end on the login page, and only the last location is kept. Taking it also
    // clears it, so the second take gives nothing.
    router->go(u"/settings"_s);
    EXPECT_EQ(router->location(), u"/login"_s);
    router->go(u"/orders/form/abc?x=1"_s);
    EXPECT_EQ(router->takePendingLocation(), u"/orders/form/abc?x=1"_s); // the later attempt replaced it
    EXPECT_FALSE(router->takePendingLocation().has_value());
}

TEST_F(RouterTest, ARouteScopedHolderIsClosedWithItsPage)
{
    const auto router = makeRouter(true);
    ASSERT_EQ(router->location(), u"/"_s);
    // A push puts the form on top of the home page, hence a depth of 2, and pop() leads back to
    // "/".
    router->pushNamed(u"task-form"_s, {{u"id"_s, u"new"_s}});
    EXPECT_EQ(router->location(), u"/tasks/form/new"_s);
    EXPECT_EQ(router->depth(), 2);
    // A QPointer turns null once its widget is destroyed, so it can be checked safely after the
    // page has gone.
    const QPointer<QWidget> formPage = router->currentPage();
    ASSERT_EQ(m_created->size(), 1u);
    EXPECT_FALSE(m_created->front()->isClosed());
    EXPECT_TRUE(router->pop());
    // The holder is closed as soon as pop() returns, before the widget itself is deleted.
    EXPECT_TRUE(m_created->front()->isClosed());
    EXPECT_EQ(router->location(), u"/"_s);
    // Widgets given to deleteLater() go only when their deferred delete event is handled; this
    // handles it now, without running an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(formPage.isNull());
    EXPECT_FALSE(router->pop()); // the last page stays

    // Opened again, the form gets a holder of its own.
    router->push(u"/tasks/form/t1"_s);
    ASSERT_EQ(m_created->size(), 2u);
    EXPECT_FALSE(m_created->back()->isClosed());
    // Here the form leaves through go() instead of pop(), and its holder must be closed just the
    // same.
    router->go(u"/"_s);
    EXPECT_TRUE(m_created->back()->isClosed());
}

// A sheet goes with the page it is opened for: a widget of a page, or of a sheet over it, finds them; the content
// around the pages and the frame's menu belong to no page, a mistake of the program that a click must not turn into
// its end: the sheet goes over the program's window, and the mistake is logged naming the widget. A dialog of the
// whole program stands over the program's window.
TEST_F(RouterTest, ASheetFindsThePageItIsOpenedForAndOneOfNoPageIsLoggedAndOpensOverTheWindow)
{
    const auto router = makeRouter(true);
    QWidget *page = router->currentPage();
    ASSERT_NE(page, nullptr);
    auto *field = new QLabel(page);
    // The page owns this dialog, and the content owns the one created two lines below, so the test
    // deletes neither.
    auto *sheet = new QDialog(page);
    auto *sheetField = new QLabel(sheet);
    auto *besideThePages = new QDialog(router->content());
    QWidget *menu = router->content()->findChild<QWidget *>(u"sideMenu"_s);
    ASSERT_NE(menu, nullptr);
    struct Case
    {
        const char *what;
        QWidget *widget;
        // None: of no page.
        QWidget *expected;
    };
    // A dialog counts as the page of what it holds, so a label in the sheet finds the sheet and
    // not the page under it. The dialog over the content finds itself, although its parent, the
    // content, belongs to no page.
    const std::vector<Case> cases{
        {"the page", page, page},
        {"a field of the page", field, page},
        {"a sheet of the page", sheetField, sheet},
        {"a sheet over the content", besideThePages, besideThePages},
        {"the content", router->content(), nullptr},
        {"the frame's menu", menu, nullptr},
    };
    // As in a shop: the log's warning.
    const WidgetOfNoPageHandler tests = handleWidgetsOfNoPage({});
    static QStringList logged;
    logged.clear();
    // A message handler is a plain function pointer, so this lambda cannot capture; that is why
    // the list it fills is static. The handler it replaces is kept for putting back.
    const QtMessageHandler log =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg)
                logged << text;
        });
    for (const Case &c : cases) {
        logged.clear();
        // Where no page is expected, pageOf() must still return a usable widget, the program's
        // window.
        EXPECT_EQ(pageOf(c.widget), c.expected ? c.expected : &m_host) << c.what;
        const QString named = u"no page holds the %1 \"%2\""_s.arg(
            QString::fromLatin1(c.widget->metaObject()->className()), c.widget->objectName());
        // Compares two yes-or-no answers: whether exactly one warning with this beginning was
        // logged, and whether the widget belongs to no page.
        EXPECT_EQ(logged.size() == 1 && logged.front().startsWith(named), !c.expected)
            << c.what << ": " << logged.join(u" | "_s).toStdString();
        EXPECT_EQ(programWindowOf(c.widget), &m_host) << c.what;
    }
    qInstallMessageHandler(log);
    // The tests' own handler must be back before the last check, which relies on it to report the
    // mistake as a test failure.
    handleWidgetsOfNoPage(tests);

    // In the tests the same mistake fails the test that made it.
    static QWidget *ofNoPage = nullptr;
    ofNoPage = menu;
    // Catches the failure that pageOf() reports, so this test passes only if that failure occurs
    // and contains the text.
    EXPECT_NONFATAL_FAILURE((void)pageOf(ofNoPage), "no page holds the");
}

// A page asked for by a name the table does not have yet is not the home page under another name.
TEST_F(RouterTest, ANameWithoutARouteOpensTheNotFoundPageWhichLeadsHome)
{
    const auto router = makeRouter(true);
    router->goNamed(u"no-such-page"_s);
    auto *page = qobject_cast<NotFoundPage *>(router->currentPage());
    ASSERT_NE(page, nullptr) << router->location().toStdString();
    // The not-found page stands outside the shell, so there is no menu, and its own button is the
    // way back.
    EXPECT_EQ(router->shell(), nullptr);
    EXPECT_NE(page->findChild<QLabel *>(u"notFoundLocation"_s)->text().indexOf(u"no-such-page"_s), -1);
    page->backButton()->click();
    EXPECT_EQ(router->location(), u"/"_s);
    EXPECT_EQ(qobject_cast<NotFoundPage *>(router->currentPage()), nullptr);

    // Pushed instead of gone to, the not-found page lies over the home page, so pop() is enough to
    // leave it.
    router->pushNamed(u"no-such-page"_s);
    EXPECT_EQ(router->depth(), 2);
    EXPECT_NE(qobject_cast<NotFoundPage *>(router->currentPage()), nullptr);
    EXPECT_TRUE(router->pop());
    EXPECT_EQ(router->location(), u"/"_s);

    // Signed out it is sign-in, and nothing is kept for after it.
    const auto signedOut = makeRouter(false);
    signedOut->goNamed(u"no-such-page"_s);
    // The guard comes first when signed out: the login page is shown, not the not-found page.
    EXPECT_EQ(signedOut->location(), u"/login"_s);
    EXPECT_FALSE(signedOut->pendingLocation().has_value());
}

TEST_F(RouterTest, TheNamedLocationCarriesParametersAndQuery)
{
    const auto router = makeRouter(true);
    QUrlQuery query;
    query.addQueryItem(u"x"_s, u"1"_s);
    // The id fills ":id" in "/tasks/form/:id" and the query follows after a "?". A name without a
    // route gives an empty string, which a caller has to tell apart from a real location.
    EXPECT_EQ(router->locationNamed(u"task-form"_s, {{u"id"_s, u"t1"_s}}, query), u"/tasks/form/t1?x=1"_s);
    EXPECT_TRUE(router->locationNamed(u"nope"_s).isEmpty());
}

// ---- The shell and its menu ----------------------------------------------------------------------

QStringList selectedEntries(const AppMenu &menu)
{
    QStringList names;
    for (const QAbstractButton *button : menu.findChildren<QAbstractButton *>()) {
        // isVisibleTo() asks whether the button would show if the menu did, so an entry hidden in
        // a closed group is left out whether or not the window is on screen.
        if (button->property("selected").toBool() && button->isVisibleTo(&menu))
            names << button->objectName();
    }
    // Makes the result independent of the order of the widgets. Expected lists must be sorted
    // alike: "menuGroup_" comes before "menu_", because a capital G sorts before an underscore.
    names.sort();
    return names;
}

TEST_F(RouterTest, TheMenuMarksTheEntryOfThePath)
{
    const auto router = makeRouter(true);
    // A page inside a group marks both the group and the entry, as "/orders" does. The last two
    // paths mark nothing, although they are valid pages in the shell.
    const std::vector<std::pair<QString, QStringList>> cases{
        {u"/"_s, {u"menu_home"_s}},
        {u"/orders"_s, {u"menuGroup_Operatività"_s, u"menu_customer-orders"_s}},
        {u"/tasks"_s, {u"menuGroup_Operatività"_s, u"menu_tasks"_s}},
        {u"/settings/themeSettings"_s, {}},
        {u"/master-data/staff"_s, {}},
    };
    for (const auto &[path, expected] : cases) {
        router->go(path);
        // Widgets the page change has put aside for deletion go first, so that their buttons
        // cannot be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppMenu *menu = router->shell()->sideMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(selectedEntries(*menu), expected) << path.toStdString();
    }
    // On a page that is not in the menu the groups start closed.
    const auto *group = router->shell()->sideMenu()->findChild<QAbstractButton *>(u"menuGroup_Anagrafiche"_s);
    EXPECT_FALSE(group->property("expanded").toBool());
}

TEST_F(RouterTest, NineHundredIsWideAndOneLessUsesTheDrawer)
{
    const auto router = makeRouter(true);
    AppShell *shell = router->shell();
    ASSERT_NE(shell, nullptr);
    // The content is resized, not the host, because its width decides the layout: 900 still has
    // the side menu, 899 has the bar and the drawer.
    router->content()->resize(900, 700);
    EXPECT_TRUE(shell->isWide());
    EXPECT_NE(shell->sideMenu(), nullptr);
    EXPECT_TRUE(shell->appBar()->isHidden());

    router->content()->resize(899, 700);
    EXPECT_FALSE(shell->isWide());
    // Below the limit the side menu is null, so code that uses it must check the width or the
    // pointer first.
    EXPECT_EQ(shell->sideMenu(), nullptr);
    EXPECT_FALSE(shell->appBar()->isHidden());
    AppMenu *drawer = shell->drawerMenu();
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->findChild<QToolButton *>(u"menuToggle"_s), nullptr);

    // Choosing an entry closes the drawer before the page changes.
    shell->openDrawer();
    EXPECT_TRUE(shell->isDrawerOpen());
    bool closedFirst = false;
    // Reads the drawer's state at the moment the location changes. Asking after the click would
    // only show that it closed at some point, not that it closed first.
    QObject::connect(router.get(), &AppRouter::locationChanged, shell,
                     [shell, &closedFirst] { closedFirst = !shell->isDrawerOpen(); });
    drawer->findChild<QAbstractButton *>(u"menu_targets"_s)->click();
    EXPECT_EQ(router->location(), u"/targets"_s);
    EXPECT_TRUE(closedFirst);
}

TEST_F(RouterTest, ACollapsedMenuShowsIconsWithTooltipsAndGroupPopups)
{
    const auto router = makeRouter(true);
    AppMenu *menu = router->shell()->sideMenu();
    auto *toggle = menu->findChild<QToolButton *>(u"menuToggle"_s);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->toolTip(), u"Riduci Menu"_s);
    toggle->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu->isCollapsed());
    // Checks the width the animation is heading for, so the test need not wait the 200
    // milliseconds it takes.
    EXPECT_EQ(menu->widthAnimation()->endValue().toInt(), AppMenu::kCollapsedWidth);
    EXPECT_EQ(menu->widthAnimation()->duration(), 200);
    // The button is looked up again after the flush above, since the earlier pointer may belong to
    // a menu content that has been replaced.
    EXPECT_EQ(menu->findChild<QToolButton *>(u"menuToggle"_s)->toolTip(), u"Espandi Menu"_s);
    EXPECT_EQ(menu->findChild<QToolButton *>(u"menu_targets"_s)->toolTip(), u"Obiettivi"_s);
    auto *group = menu->findChild<QToolButton *>(u"menuGroup_Operatività"_s);
    ASSERT_NE(group, nullptr);
    const auto *popup = group->findChild<QMenu *>();
    ASSERT_NE(popup, nullptr);
    QStringList labels;
    for (const QAction *action : popup->actions())
        labels << action->text();
    // The list is compared in order, so this fixes the sequence of the group's entries as well as
    // their texts.
    EXPECT_EQ(labels,
              (QStringList{u"Operazioni"_s, u"Assistenza"_s, u"Ordini Clienti"_s, u"Tasks"_s, u"Sticky Notes"_s}));

    // Moving between pages keeps the collapsed rail; the pop-up marks the page shown, and only that one.
    router->go(u"/tasks"_s);
    // The menu is fetched from the shell again after the page change instead of reusing the
    // earlier pointer.
    AppMenu *rail = router->shell()->sideMenu();
    EXPECT_TRUE(rail->isCollapsed());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList marked;
    for (const QAction *action :
         rail->findChild<QToolButton *>(u"menuGroup_Operatività"_s)->findChild<QMenu *>()->actions()) {
        if (action->isChecked())
            marked << action->text();
    }
    EXPECT_EQ(marked, QStringList{u"Tasks"_s});
}

// At the program's narrowest width every text of the not-found page is shown whole, wrapped where it is
// longer than the window, even for a long address.
TEST(NotFoundPageTest, ItsTextsWrapOnTheNarrowestWindow)
{
    const QString asked = u"una-pagina-con-un-nome-molto-lungo-che-non-esiste-affatto"_s;
    NotFoundPage page(asked, {});
    applyKorvanTheme(page, korvanLightTheme());
    // A fixed size keeps the page from growing to fit its texts, which would hide a label that
    // does not wrap.
    page.setFixedSize(KorvanApp::kNarrowestWidth, 720);
    page.show();
    // Lets the layout settle; the geometry read below depends on it.
    QCoreApplication::processEvents();
    for (const QLabel *label : page.findChildren<QLabel *>()) {
        const QString text = label->text();
        EXPECT_TRUE(page.rect().contains(label->geometry())) << text.toStdString();
        const int oneLine = label->fontMetrics().horizontalAdvance(text);
        // A label passes if its text fits on one line or if it may wrap; the check after this one
        // then asks that its height holds all the lines that its width calls for.
        EXPECT_TRUE(oneLine <= label->contentsRect().width() || label->wordWrap()) << text.toStdString();
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << text.toStdString();
    }
}

} // namespace
} // namespace korvan

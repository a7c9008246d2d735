/*
 * Checks the master data hub from its card table up to navigation through a real router. The first
 * two tests need no window: they compare the table with values written out here and try the column
 * rule at its limits. The others build a router inside a themed host widget, fetch the hub as the
 * current page and click, resize or navigate. Navigation tests then check location, depth and what
 * lies beneath, because cards reach their targets in two ways: going to a path or pushing a named
 * route.
 */
#include "core/layout/app_menu.h"
#include "core/layout/app_shell.h"
#include "core/root/korvan_app.h"
#include "core/routes/not_found_page.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/max_extent_grid.h"
#include "features/master_data/hub/ui/master_data_hub_screen.h"
#include "features/master_data/master_data_module.h"
#include "l10n/app_localizations.h"

#include "router_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(MasterDataHubCards, AreTheFiveRegistersInOrderWithTheirTextsColoursAndWays)
{
    struct Expected
    {
        QString title, subtitle;
        QRgb colour;
        KorvanIcon icon;
        HubCardMove move;
        QString target;
    };
    using enum HubCardMove;
    // Written out by hand rather than read from the program, so a change to a card's text, colour
    // or target shows up here. Customers is the one card that pushes, and its target is a route
    // name while the others hold paths.
    const std::vector<Expected> expected{
        {u"Prodotti"_s, u"Anagrafica di Marche e Modelli"_s, 0xFF2196F3, KorvanIcon::inventory, goToPath,
         u"/master-data/products"_s},
        {u"Clienti"_s, u"Anagrafica dei clienti del tuo business"_s, 0xFFFF9800, KorvanIcon::people, pushNamedRoute,
         u"customers"_s},
        {u"Addetti"_s, u"Anagrafica del personale e collaboratori"_s, 0xFF009688, KorvanIcon::badge, goToPath,
         u"/master-data/staff"_s},
        {u"Negozi"_s, u"Anagrafica punti vendita della tua azienda"_s, 0xFF9C27B0, KorvanIcon::storefront, goToPath,
         u"/master-data/stores"_s},
        {u"Provider"_s, u"Anagrafica mandati e servizi"_s, 0xFF3F51B5, KorvanIcon::handshake, goToPath,
         u"/master-data/providers"_s},
    };
    const std::vector<HubCardEntry> &cards = masterDataHubCards();
    // Must stop the test on a mismatch, since the loop indexes both lists by the same number.
    ASSERT_EQ(cards.size(), expected.size());
    for (size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(expected[i].title.toStdString());
        EXPECT_EQ(cards[i].title, expected[i].title);
        EXPECT_EQ(cards[i].subtitle, expected[i].subtitle);
        // The comparison includes the alpha byte, so a card colour has to be fully opaque to
        // match.
        EXPECT_EQ(cards[i].colour.rgba(), expected[i].colour);
        EXPECT_EQ(cards[i].icon, expected[i].icon);
        EXPECT_EQ(cards[i].move, expected[i].move);
        EXPECT_EQ(cards[i].target, expected[i].target);
    }
}

TEST(MaxExtentGridTest, TakesTheFewestColumnsThatKeepItemsWithinTheirWidth)
{
    // The expected counts equal the width divided by 350 + 16, rounded up and at least 1. So 366
    // gives 1 and 367 gives 2, 732 gives 2 and 733 gives 3, 1098 gives 3 and 1099 gives 4, and
    // 1872 / 366 is about 5.1, hence 6. Width 0 still gives one column.
    const std::vector<std::pair<int, int>> widthToColumns{{0, 1},   {320, 1},  {366, 1},  {367, 2}, {732, 2},
                                                          {733, 3}, {1098, 3}, {1099, 4}, {1872, 6}};
    for (const auto &[width, columns] : widthToColumns)
        EXPECT_EQ(MaxExtentGrid::columnsFor(width, 350, 16), columns) << width;
}

// The hub on its module's route, the dashboard and the registers as plain pages (the customer register
// is not built yet).
class MasterDataHubTest : public ::testing::Test
{
protected:
    // Texts and theme are put on the host before a router exists, so pages built inside it start
    // out with both.
    void SetUp() override
    {
        installAppLocalizations(m_host);
        applyKorvanTheme(m_host, korvanLightTheme());
    }

    // Joins the hub module's own routes with plain pages for the places its cards and the tests go
    // to. No route is named customers, which the customers test relies on. The caller holds the
    // router as a local, so it is destroyed before the host, a member of the fixture.
    std::unique_ptr<AppRouter> makeRouter(const QString &initial = u"/master-data"_s)
    {
        std::vector<RouteDefinition> routes;
        const FeatureModule hubModule = masterDataModule();
        routes.insert(routes.end(), hubModule.routes.begin(), hubModule.routes.end());
        for (const auto &[path, name] :
             std::vector<std::pair<QString, QString>>{{u"/"_s, u"home"_s},
                                                      {u"/master-data/products"_s, u"products"_s},
                                                      {u"/master-data/staff"_s, u"staff"_s},
                                                      {u"/master-data/stores"_s, u"stores"_s},
                                                      {u"/master-data/providers"_s, u"providers"_s},
                                                      {u"/settings"_s, u"settings"_s}})
            routes.push_back(testing::simplePage(path, name, true));
        auto router = std::make_unique<AppRouter>(testing::sessionWithoutBackend(m_dir, true), std::move(routes),
                                                  initial, &m_host);
        m_host.resize(1200, 800);
        // The router's content is sized directly as well, because the host has no layout here to
        // pass its size on.
        router->content()->resize(1200, 800);
        m_host.show();
        return router;
    }

    // Gives null when the current page is something else, so a check against null also tells
    // whether the hub is showing.
    static MasterDataHubScreen *hub(const AppRouter &router)
    {
        return qobject_cast<MasterDataHubScreen *>(router.currentPage());
    }

    // Lets a replaced page go, as the event loop would after the click that replaced it.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QWidget m_host;
    QTemporaryDir m_dir;
};

TEST_F(MasterDataHubTest, ShowsTitleLineAndOneCardPerRegisterInsideTheFrame)
{
    const auto router = makeRouter();
    MasterDataHubScreen *screen = hub(*router);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(router->shell(), nullptr);
    EXPECT_EQ(screen->findChild<QLabel *>(u"masterDataHubTitle"_s)->text(), u"Anagrafiche"_s);
    EXPECT_TRUE(screen->findChild<QLabel *>(u"masterDataHubTitle"_s)->font().bold());
    EXPECT_EQ(screen->findChild<QLabel *>(u"masterDataHubSubtitle"_s)->text(),
              u"Gestisci i dati fondamentali del tuo business"_s);
    for (const HubCardEntry &entry : masterDataHubCards()) {
        MasterDataHubCard *card = screen->card(entry.key);
        // Stops before the card is used; the key in the message says which register has no card.
        ASSERT_NE(card, nullptr) << entry.key.toStdString();
        const QLabel *title = card->findChild<QLabel *>(u"hubCardTitle"_s);
        const QLabel *subtitle = card->findChild<QLabel *>(u"hubCardSubtitle"_s);
        EXPECT_EQ(title->text(), entry.title);
        EXPECT_TRUE(title->font().bold());
        EXPECT_EQ(subtitle->text(), entry.subtitle);
        // Drawn in the theme's text colours, not in the colour a button gives its children.
        const KorvanThemeContext theme = KorvanThemeContext::of(card);
        // Asks for the colour of the role the label really draws with, so a label that uses
        // another role than expected is caught too.
        EXPECT_EQ(title->palette().color(title->foregroundRole()), theme.primaryText());
        EXPECT_EQ(subtitle->palette().color(subtitle->foregroundRole()), theme.secondaryText());
        // The subtitle may wrap, but to no more than two lines.
        EXPECT_LE(subtitle->height(), 2 * subtitle->fontMetrics().lineSpacing());
        EXPECT_EQ(card->height(), 200);
    }
    // Nothing of the menu is marked on the hub.
    for (const QAbstractButton *button : router->shell()->sideMenu()->findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->property("selected").toBool()) << button->objectName().toStdString();
}

TEST_F(MasterDataHubTest, ItsTextsFollowTheThemeWhenItChanges)
{
    const auto router = makeRouter();
    // The hub was built under the light theme and is kept, so this tests a change on living
    // labels, not a page built dark from the start.
    applyKorvanTheme(m_host, korvanDarkTheme());
    QCoreApplication::processEvents();
    // Made straight from the theme and not from a widget, so the expected colours do not depend on
    // the change having reached the page.
    const KorvanThemeContext dark(korvanDarkTheme());
    const QLabel *title = hub(*router)->card(u"staff"_s)->findChild<QLabel *>(u"hubCardTitle"_s);
    EXPECT_EQ(title->palette().color(title->foregroundRole()), dark.primaryText());
    const QLabel *line = hub(*router)->findChild<QLabel *>(u"masterDataHubSubtitle"_s);
    EXPECT_EQ(line->palette().color(line->foregroundRole()), dark.secondaryText());
}

TEST_F(MasterDataHubTest, TheGridFitsAsManyColumnsAsTheWidthAllowsDownToOne)
{
    const auto router = makeRouter();
    struct Case
    {
        int width;
        int columns;
    };
    // The window widths of the frame: below 900 the page has the whole width, else the side menu takes some.
    for (const Case c : {Case{KorvanApp::kNarrowestWidth, 1}, Case{899, 3}, Case{1200, 3}, Case{1920, 5}}) {
        SCOPED_TRACE(c.width);
        router->content()->resize(c.width, 800);
        QCoreApplication::processEvents();
        MasterDataHubScreen *screen = hub(*router);
        MaxExtentGrid *grid = screen->grid();
        EXPECT_EQ(grid->columnCount(), c.columns);
        EXPECT_LE(grid->width(), screen->width());
        // Distinct left edges count the columns as laid out, independently of what the grid
        // reports.
        std::set<int> lefts;
        for (const HubCardEntry &entry : masterDataHubCards()) {
            const MasterDataHubCard *card = screen->card(entry.key);
            lefts.insert(card->x());
            EXPECT_LE(card->width(), 350);
            EXPECT_EQ(card->height(), 200);
            // QRect::right() is x + width - 1, so a card touching the grid's edge ends at width -
            // 1.
            EXPECT_LE(card->geometry().right(), grid->width() - 1);
        }
        // With fewer cards than columns some columns stay empty, so the edges are counted against
        // the smaller number.
        EXPECT_EQ(int(lefts.size()), std::min(grid->columnCount(), int(masterDataHubCards().size())));
        if (c.columns == 1) {
            EXPECT_EQ(screen->card(u"products"_s)->width(), grid->width());
            // One column: each card 16 below the one before.
            EXPECT_EQ(screen->card(u"customers"_s)->y() - screen->card(u"products"_s)->y(), 216);
        }
    }
}

TEST_F(MasterDataHubTest, ARegisterCardReplacesTheLocationAndGoingBackReturnsToTheHub)
{
    const auto router = makeRouter();
    // Customers is left out because it is pushed and has its own test. Each pass ends back on the
    // hub, which the next one needs.
    for (const QString &key : {u"products"_s, u"staff"_s, u"stores"_s, u"providers"_s}) {
        SCOPED_TRACE(key.toStdString());
        // Fetched again in each pass, since the screen from the pass before may have been deleted
        // when its page was replaced.
        MasterDataHubScreen *screen = hub(*router);
        ASSERT_NE(screen, nullptr);
        QTest::mouseClick(screen->card(key), Qt::LeftButton);
        settle();
        EXPECT_EQ(router->location(), u"/master-data/"_s + key);
        EXPECT_EQ(router->currentPage()->objectName(), u"page:/master-data/"_s + key);
        // The card goes to a path, yet two pages are stacked: the register's path lies below
        // /master-data, so the hub is placed beneath it.
        EXPECT_EQ(router->depth(), 2);
        EXPECT_TRUE(router->canPop());
        ASSERT_TRUE(router->pop());
        settle();
        EXPECT_EQ(router->location(), u"/master-data"_s);
        EXPECT_EQ(router->depth(), 1);
    }
    // The keyboard opens a card too.
    MasterDataHubCard *stores = hub(*router)->card(u"stores"_s);
    stores->setFocus();
    QTest::keyClick(stores, Qt::Key_Return);
    settle();
    EXPECT_EQ(router->location(), u"/master-data/stores"_s);
}

TEST_F(MasterDataHubTest, ARegisterOpenedFromElsewhereStillHasTheHubBeneathIt)
{
    const auto router = makeRouter(u"/"_s);
    router->go(u"/master-data/staff"_s);
    // The dashboard is not kept under the new location: the two pages are the hub and the staff
    // register, as the pop below shows.
    EXPECT_EQ(router->depth(), 2);
    // The hub beneath is built only when it is shown.
    EXPECT_EQ(m_host.findChildren<MasterDataHubScreen *>().size(), 0);
    ASSERT_TRUE(router->pop());
    ASSERT_NE(hub(*router), nullptr);
    EXPECT_EQ(router->location(), u"/master-data"_s);

    // A path that merely begins alike is not below the hub, and pushing places a page on the current one.
    router->go(u"/settings"_s);
    // /settings does not lie below /master-data, so it stands alone.
    EXPECT_EQ(router->depth(), 1);
    router->go(u"/"_s);
    router->push(u"/master-data/products"_s);
    // Going to this path would put the hub beneath it; pushing keeps the dashboard there, and the
    // pop returns to it.
    EXPECT_EQ(router->depth(), 2);
    ASSERT_TRUE(router->pop());
    EXPECT_EQ(router->location(), u"/"_s);
}

TEST_F(MasterDataHubTest, TheCustomersCardOpensOnTopOfTheHubAndItsPageLeadsBackThere)
{
    const auto router = makeRouter();
    // The card pushes a name that has no route here, so the not-found page lands on top of the hub
    // and the depth becomes 2.
    QTest::mouseClick(hub(*router)->card(u"customers"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(router->depth(), 2);
    auto *notFound = qobject_cast<NotFoundPage *>(router->currentPage());
    ASSERT_NE(notFound, nullptr) << router->location().toStdString();
    EXPECT_NE(notFound->findChild<QLabel *>(u"notFoundLocation"_s)->text().indexOf(u"customers"_s), -1);
    // The button's text depends on whether a page lies beneath: here it goes back to the hub,
    // further down it leads to the dashboard.
    EXPECT_EQ(notFound->backButton()->text(), u"Torna indietro"_s);
    notFound->backButton()->click();
    settle();
    EXPECT_EQ(router->depth(), 1);
    ASSERT_NE(hub(*router), nullptr);
    EXPECT_EQ(router->location(), u"/master-data"_s);

    // Alone, the same page still leads to the dashboard.
    router->goNamed(u"customers"_s);
    // Fetched anew, because the page from the push was left by the click above.
    notFound = qobject_cast<NotFoundPage *>(router->currentPage());
    ASSERT_NE(notFound, nullptr);
    EXPECT_EQ(notFound->backButton()->text(), u"Torna alla Dashboard"_s);
    notFound->backButton()->click();
    EXPECT_EQ(router->location(), u"/"_s);
}

} // namespace
} // namespace korvan

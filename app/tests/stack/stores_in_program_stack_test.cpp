/*
 * Starts the whole application against the stack and drives it through its router, pages and
 * simulated clicks. Each test creates a tenant with the admin client, signs in on the client the
 * running program uses, and waits for the session to carry that tenant's company. The session, the
 * stores holder and the client are fetched from the service locator, so the tests see the same
 * objects as the pages. Loading runs in the background, so most checks poll with waitUntil before
 * reading a page or the holder.
 */
#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/root/korvan_app.h"
#include "core/routes/app_router.h"
#include "core/widgets/korvan_text_field.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/ui/store_card.h"
#include "features/master_data/store/ui/store_form.h"
#include "features/master_data/store/ui/stores_screen.h"
#include "features/targets/ui/target_form_screen.h"
#include "features/targets/ui/target_list_screen.h"

#include "stack_testing.h"
#include "whole_program_test.h"

#include <supabase/auth.h>
#include <supabase/client.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The whole program over the stack: the shared stores holder it loads at sign-in and its stores page.
class StoresInProgram : public WholeProgramTest
{
protected:
    void SetUp() override
    {
        WholeProgramTest::SetUp();
        if (noStack())
            return;
        startApp();
    }

    // Waits for the company as well as the status, because the status alone could still belong to
    // the previous tenant. A failed ASSERT leaves only this function; the calling test goes on.
    void signIn(const testing::TestTenant &tenant)
    {
        testing::signInAgain(*sl().get<supabase::Client>(), tenant.user.email, tenant.user.password);
        ASSERT_TRUE(testing::waitUntil([&] {
            const SessionState &state = sl().get<SessionCubit>()->state();
            return state.status == SessionStatus::authenticated && state.company &&
                   state.company->id == tenant.companyId;
        }));
    }

    // Opens the location and waits until the page is of the wanted type and the stores are loaded.
    // It uses EXPECT because ASSERT cannot be used in a function that returns a value, so callers
    // must be ready for null.
    template<typename Page>
    Page *pageAt(const QString &location)
    {
        router().go(location);
        Page *page = nullptr;
        EXPECT_TRUE(testing::waitUntil([&] {
            // Looked up again on each poll, since the current page changes while the router
            // navigates.
            page = qobject_cast<Page *>(router().currentPage());
            return page && sl().get<StoreCubit>()->state().status == StoreStatus::success;
        })) << location.toStdString();
        return page;
    }

    static QStringList cardsOf(const StoresScreen &page)
    {
        QStringList names;
        for (const StoreCard *card : page.cards())
            names.append(card->store().name);
        return names;
    }

    // The cards of "I Tuoi Negozi", top to bottom.
    QStringList storesPage()
    {
        StoresScreen *page = pageAt<StoresScreen>(u"/master-data/stores"_s);
        if (!page)
            return {};
        // The result is not checked: if no card appears in time, the empty list is returned and
        // the caller's comparison fails.
        testing::waitUntil([&] { return !page->cards().empty(); });
        return cardsOf(*page);
    }

    // What the target list's store selector offers, top to bottom.
    QStringList targetStoreSelector()
    {
        QStringList names;
        // Reads the selector without waiting for entries; it relies on pageAt having seen the
        // stores loaded.
        if (TargetListScreen *page = pageAt<TargetListScreen>(u"/targets"_s)) {
            for (int index = 0; index < page->storeSelector()->count(); ++index)
                names.append(page->storeSelector()->itemText(index));
        }
        return names;
    }

    // Reads the holder and not a page, so it also works before any page is opened. A store without
    // an id gives an empty string.
    [[nodiscard]] static QStringList storeIds()
    {
        QStringList ids;
        for (const StoreModel &store : sl().get<StoreCubit>()->state().stores)
            ids << store.id.value_or(QString());
        return ids;
    }
};

TEST_F(StoresInProgram, SignInLoadsTheStoresAndASecondSignInSeesOnlyItsOwn)
{
    const testing::TestTenant first = m_admin->createTenant(u"programstores"_s);
    const testing::TestTenant second = m_admin->createTenant(u"programstores"_s);

    signIn(first);
    // Loaded by the sign-in itself, before any page asks.
    ASSERT_TRUE(testing::waitUntil([] { return sl().get<StoreCubit>()->state().status == StoreStatus::success; }));
    EXPECT_EQ(storeIds(), QStringList{first.storeId});

    m_app->router().go(u"/master-data/stores"_s);
    StoresScreen *screen = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        screen = qobject_cast<StoresScreen *>(m_app->router().currentPage());
        return screen && screen->cards().size() == 1u;
    }));
    EXPECT_EQ(screen->cards().front()->store().id, first.storeId);

    // The holder has to be emptied by the sign-out itself; this is checked before the second
    // sign-in, whose load would otherwise hide stores left behind.
    testing::runTask(sl().get<SessionCubit>()->signOut());
    EXPECT_TRUE(testing::waitUntil([] { return storeIds().isEmpty(); }));
    signIn(second);
    ASSERT_TRUE(testing::waitUntil([&] { return storeIds() == QStringList{second.storeId}; }));
}

TEST_F(StoresInProgram, TheStoresPageLeadsBackToWhereItWasOpenedFrom)
{
    const testing::TestTenant tenant = m_admin->createTenant(u"programstores"_s);
    signIn(tenant);
    // The start page is set first and the stores page pushed on top of it, which gives the back
    // button a place to return to.
    m_app->router().go(u"/"_s);
    m_app->router().push(u"/master-data/stores"_s);
    StoresScreen *screen = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        screen = qobject_cast<StoresScreen *>(m_app->router().currentPage());
        return screen != nullptr;
    }));
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    EXPECT_TRUE(testing::waitUntil([&] { return m_app->router().location() == u"/"_s; }));
}

// Stores are listed by name from Z to A: a store renamed from "Milano" to "Torino" goes before "Roma" in
// "I Tuoi Negozi" and in the target list's store selector, and stays there in the next run.
TEST_F(StoresInProgram, ARenamedStoreTakesItsPlaceByNameOnBothPagesAlsoInTheNextRun)
{
    const testing::TestTenant tenant = m_admin->createTenant(u"programstores"_s);
    // Inserted before the sign-in, so that the load at sign-in already brings both stores.
    m_admin->insert(u"stores"_s,
                    {{"company_id", tenant.companyId}, {"name", "Milano"}, {"address", "Corso Buenos Aires 20"}});
    signIn(tenant);
    EXPECT_EQ(storesPage(), (QStringList{u"Roma"_s, u"Milano"_s}));

    StoresScreen *page = pageAt<StoresScreen>(u"/master-data/stores"_s);
    ASSERT_NE(page, nullptr);
    // Searches the cards anew on each call instead of keeping a pointer, because the page may
    // rebuild its cards while it loads.
    const auto milano = [&]() -> StoreCard * {
        for (StoreCard *card : page->cards()) {
            if (card->store().name == u"Milano"_s)
                return card;
        }
        return nullptr;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return milano() != nullptr; }));
    // Clicks at a point near the card's top left corner; without one, QTest would click the
    // centre.
    QTest::mouseClick(milano(), Qt::LeftButton, {}, QPoint(40, 10));
    StoreForm *form = page->openStoreForm();
    ASSERT_NE(form, nullptr);
    auto *name = qobject_cast<QLineEdit *>(form->nameField()->editor());
    // Typing replaces the selected text; without the selection, the letters would be added to
    // "Milano".
    name->selectAll();
    QTest::keyClicks(name, u"Torino"_s);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // The form closing marks the end of the save; the order of the cards is waited for separately
    // below.
    ASSERT_TRUE(testing::waitUntil([&] { return page->openStoreForm() == nullptr; }));

    const QStringList inOrder{u"Torino"_s, u"Roma"_s};
    EXPECT_TRUE(testing::waitUntil([&] { return cardsOf(*page) == inOrder; }))
        << cardsOf(*page).join(u", "_s).toStdString();
    // The selector has one entry of its own for all stores, ahead of the sorted names.
    EXPECT_EQ(targetStoreSelector(), (QStringList{u"Tutti i negozi"_s} + inOrder));

    // The page and form found above belong to the first run, so from here on pages are looked up
    // again. There is no second sign-in: the session has to be restored by the program.
    restartApp();
    ASSERT_TRUE(testing::waitUntil([] {
        return sl().get<SessionCubit>()->state().status == SessionStatus::authenticated &&
               sl().get<StoreCubit>()->state().stores.size() == 2u;
    }));
    EXPECT_EQ(storesPage(), inOrder);
    EXPECT_EQ(targetStoreSelector(), (QStringList{u"Tutti i negozi"_s} + inOrder));
}

// A target without a store shows the first of the stores, the one whose name sorts last whatever its case, and
// not the session's own.
TEST_F(StoresInProgram, ATargetWithoutAStoreShowsTheStoreWhoseNameSortsLast)
{
    const testing::TestTenant tenant = m_admin->createTenant(u"programstores"_s);
    // The lower-case name is what tests the sorting. Compared by character code, "m" (109) comes
    // after "R" (82), so a descending order that minds case would put milano first; ignoring case,
    // Roma comes first.
    m_admin->insert(u"stores"_s, {{"company_id", tenant.companyId}, {"name", "milano"}, {"address", "Via Torino 2"}});
    signIn(tenant);
    ASSERT_TRUE(testing::waitUntil([] { return sl().get<StoreCubit>()->state().stores.size() == 2u; }));
    // A copy, so that the iterator found in it stays valid when the holder's state changes.
    const std::vector<StoreModel> stores = sl().get<StoreCubit>()->state().stores;
    const auto milano =
        std::find_if(stores.begin(), stores.end(), [](const StoreModel &store) { return store.name == u"milano"_s; });
    ASSERT_NE(milano, stores.end());
    (void)session().changeStore(*milano);

    // No store is set on the target, so the form has to choose which one to show.
    TargetModel target = TargetModel::empty(QDateTime::currentDateTime());
    target.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    target.companyId = tenant.companyId;
    router().pushNamed(u"target-form"_s, {}, {}, RouteExtra(target));
    TargetFormScreen *page = nullptr;
    // Two entries means just the two stores: unlike the target list, this selector has no entry
    // for all stores.
    ASSERT_TRUE(testing::waitUntil([&] {
        page = qobject_cast<TargetFormScreen *>(router().currentPage());
        return page && page->storeSelector()->count() == 2;
    }));
    EXPECT_EQ(page->storeSelector()->itemText(0), u"Roma"_s);
    EXPECT_EQ(page->storeSelector()->itemText(1), u"milano"_s);
    // The session was switched to milano above, so showing Roma proves that the choice follows the
    // list and not the session.
    EXPECT_EQ(page->storeSelector()->currentText(), u"Roma"_s);
    EXPECT_EQ(page->storeSelector()->currentData().toString(), tenant.storeId);
}

} // namespace
} // namespace korvan

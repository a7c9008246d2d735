/*
 * Runs the stores repository, and the cubit above it, against a real backend: rows are seeded
 * directly, changed through a signed-in client and read back as stored. The fixture holds one
 * repository that asks for the session company on use, so a second sign-in or a cleared company
 * redirects the same object. Tests seed a tenant, sign in, block on the repository's tasks with
 * runTask, then check the link tables through the admin client. The cubit tests look at state kept
 * between loads and saves, and one puts a delaying proxy in front of the stack to force the order
 * of two answers.
 */
#include "core/data/app_exception.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/data/store_repository.h"

#include "loopback_proxy.h"
#include "stack_testing.h"

#include <supabase/auth.h>
#include <supabase/client.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <set>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The stores register against the real stack, on one client whose company follows whoever signed in last.
class StoreRepositoryOnStack : public testing::TenantSwitchingTest
{
protected:
    using Owner = testing::TestTenant;

    void SetUp() override
    {
        // The base goes first because noStack() and m_client, both used below, come from it.
        TenantSwitchingTest::SetUp();
        if (noStack())
            return;
        // The second argument is asked for the company rather than being a fixed value, so tests
        // that reset or reassign m_sessionCompany change what this same repository sees.
        m_repository = std::make_shared<StoreRepository>(m_client, companyId());
    }

    [[nodiscard]] Owner makeOwner() const { return m_admin->createTenant(u"stores"_s); }

    // Returns the id of the new row, which callers use as store_id when they add links. Passing
    // false for active seeds a store that is switched off.
    QString addStore(const Owner &owner, const QString &name, bool active = true) const
    {
        return addRow(
            u"stores"_s,
            {{"company_id", owner.companyId}, {"name", name}, {"address", "Via Po 1"}, {"is_active", active}});
    }
    QString addProvider(const Owner &owner, const QString &name) const
    {
        return addRow(u"providers"_s, {{"company_id", owner.companyId}, {"name", name}});
    }
    QString addStaff(const Owner &owner, const QString &name) const
    {
        return addRow(u"staff_members"_s, {{"company_id", owner.companyId}, {"name", name}});
    }

    // The links of the store as stored, whoever is signed in.
    [[nodiscard]] std::set<QString> linked(const QString &table, const QString &column, const QString &storeId) const
    {
        // A set makes the checks independent of the order in which rows come back. Two rows with
        // the same id would count as one.
        std::set<QString> ids;
        for (const QJsonValue row : m_admin->select(table, u"store_id"_s, storeId))
            ids.insert(row.toObject().value(column).toString());
        return ids;
    }
    [[nodiscard]] std::set<QString> providersOf(const QString &storeId) const
    {
        return linked(u"providers_in_stores"_s, u"provider_id"_s, storeId);
    }
    [[nodiscard]] std::set<QString> staffOf(const QString &storeId) const
    {
        return linked(u"staff_in_stores"_s, u"staff_member_id"_s, storeId);
    }

    [[nodiscard]] std::vector<StoreModel> fetch() const
    {
        return testing::runTask(m_repository->fetchAllCompanyStores());
    }

    // The result refers into the given vector, so the caller has to keep that vector in a
    // variable; a temporary from fetch() would be gone before the reference is used.
    [[nodiscard]] static const StoreModel &named(const std::vector<StoreModel> &stores, const QString &name)
    {
        // Static, so the reference returned when nothing matches is still valid after the call.
        static const StoreModel none;
        for (const StoreModel &store : stores) {
            if (store.name == name)
                return store;
        }
        // ADD_FAILURE marks the test as failed but does not leave it, so the caller goes on with
        // the empty store.
        ADD_FAILURE() << "no store named " << name.toStdString();
        return none;
    }

    // Turns a throwing call into text that can be checked: the error's message when it throws a
    // std::exception, an empty string when it returns normally. Other exception types pass
    // through.
    template<typename Call>
    static QString failureOf(Call call)
    {
        try {
            call();
        } catch (const std::exception &error) {
            // A refusal of the backend comes as the backend's own error, to be shown as it stands.
            return errorText(error);
        }
        return {};
    }

    std::shared_ptr<StoreRepository> m_repository;
};

TEST_F(StoreRepositoryOnStack, ListsEveryStoreFromZToAWithItsProvidersAndStaff)
{
    const Owner owner = makeOwner();
    // Inactive on purpose of the check below: the list has to include stores that are switched
    // off.
    const QString milano = addStore(owner, u"Milano"_s, false);
    const QString wind = addProvider(owner, u"Wind"_s);
    const QString anna = addStaff(owner, u"Anna"_s);
    addRow(u"providers_in_stores"_s, {{"store_id", milano}, {"provider_id", wind}});
    addRow(u"staff_in_stores"_s, {{"store_id", milano}, {"staff_member_id", anna}});
    // Zara gets no links, to show that a store without any is still listed, with empty lists.
    addStore(owner, u"Zara"_s);
    signIn(owner);

    const std::vector<StoreModel> stores = fetch();
    QStringList names;
    for (const StoreModel &store : stores)
        names.append(store.name);
    // The tenant's own first store sits among them by its name.
    QStringList expected = names;
    // The expected order is the received names sorted downwards, so the check holds whatever the
    // tenant's first store is called. It proves order only; that Milano and Zara are present is
    // checked separately.
    std::sort(expected.begin(), expected.end(), std::greater<>());
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(names.contains(u"Milano"_s));

    const StoreModel &inactive = named(stores, u"Milano"_s);
    EXPECT_FALSE(inactive.isActive);
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_EQ(inactive.associatedProviders.size(), 1u);
    EXPECT_EQ(inactive.associatedProviders.front().name, "Wind");
    ASSERT_EQ(inactive.associatedStaff.size(), 1u);
    EXPECT_EQ(inactive.associatedStaff.front().id, anna);

    const StoreModel &bare = named(stores, u"Zara"_s);
    EXPECT_TRUE(bare.associatedProviders.empty());
    EXPECT_TRUE(bare.associatedStaff.empty());
}

TEST_F(StoreRepositoryOnStack, SavesANewStoreThenItsEditsIntoTheSessionCompany)
{
    const Owner owner = makeOwner();
    signIn(owner);

    // Neither an id nor a company is set here. The save has to create the row and take the company
    // from the session, which the check on companyId confirms.
    StoreModel fresh;
    fresh.name = u"   "_s;
    fresh.address = u"Via Roma 1"_s;
    fresh.zipCode = u"20100"_s;
    fresh.city = u"Milano"_s;
    fresh.province = u"MI"_s;
    const StoreModel created = testing::runTask(m_repository->saveStore(fresh));
    ASSERT_TRUE(created.id.has_value());
    // A name of blanks is kept as typed.
    EXPECT_EQ(created.name, "   ");
    EXPECT_EQ(created.companyId, owner.companyId);
    EXPECT_TRUE(created.isActive);

    const QString wind = addProvider(owner, u"Wind"_s);
    // The copy carries the id given by the first save, which makes the next save an edit of that
    // row; the id is compared again afterwards to rule out a second row.
    StoreModel edited = created;
    edited.name = u"Korvan Milano"_s;
    edited.isActive = false;
    edited.defaultProviderId = wind;
    const StoreModel updated = testing::runTask(m_repository->saveStore(edited));
    EXPECT_EQ(updated.id, created.id);
    EXPECT_EQ(updated.name, "Korvan Milano");
    EXPECT_FALSE(updated.isActive);
    EXPECT_EQ(updated.defaultProviderId, wind);

    // No default provider ("multi-brand") is stored as none.
    StoreModel withoutDefault = updated;
    // The store had Wind as its default, so the save has to write the missing value explicitly. If
    // an empty field were left out of the update, Wind would come back.
    withoutDefault.defaultProviderId.reset();
    const StoreModel multiBrand = testing::runTask(m_repository->saveStore(withoutDefault));
    EXPECT_EQ(multiBrand.defaultProviderId, std::nullopt);
}

TEST_F(StoreRepositoryOnStack, ProviderSyncMakesTheLinksExactlyTheListAndNothingTicked)
{
    // Three steps cover the ways a set can change. Going from {a, b} to {b, c} removes a, keeps b
    // and adds c; the empty list then removes both that are left.
    const Owner owner = makeOwner();
    const QString a = addProvider(owner, u"A"_s);
    const QString b = addProvider(owner, u"B"_s);
    const QString c = addProvider(owner, u"C"_s);
    signIn(owner);

    testing::runTask(m_repository->syncStoreProviders(owner.storeId, {a, b}));
    EXPECT_EQ(providersOf(owner.storeId), (std::set<QString>{a, b}));
    testing::runTask(m_repository->syncStoreProviders(owner.storeId, {b, c}));
    EXPECT_EQ(providersOf(owner.storeId), (std::set<QString>{b, c}));
    testing::runTask(m_repository->syncStoreProviders(owner.storeId, {}));
    EXPECT_TRUE(providersOf(owner.storeId).empty());
}

// A link refused half-way (another company's provider or member, an unknown id) keeps every link of the
// store as it was: nothing is deleted before the refusal.
TEST_F(StoreRepositoryOnStack, ALinkSaveRefusedHalfWayLosesNoLink)
{
    const Owner owner = makeOwner();
    const Owner other = makeOwner();
    const QString mine = addProvider(owner, u"Mio"_s);
    const QString theirs = addProvider(other, u"Loro"_s);
    const QString colleague = addStaff(owner, u"Collega"_s);
    const QString stranger = addStaff(other, u"Estraneo"_s);
    const QString unknown = u"00000000-0000-4000-8000-000000000000"_s;
    signIn(owner);
    // Gives the store one provider and one member, so that a loss on either side shows up in the
    // attempts below.
    testing::runTask(m_repository->syncStoreLinks(owner.storeId, QStringList{mine}, QStringList{colleague}));
    const std::set<QString> providersBefore = providersOf(owner.storeId);
    const std::set<QString> staffBefore = staffOf(owner.storeId);
    // A new tenant's store already has one staff link, so finding only the colleague here also
    // shows that the sync replaced that link instead of adding to it.
    ASSERT_EQ(staffBefore, (std::set<QString>{colleague}));

    // Each attempt carries one list that must be refused. An empty list asks for the links of that
    // kind to be removed, while nullopt passes no list at all.
    const struct
    {
        const char *what;
        std::optional<QStringList> providers;
        std::optional<QStringList> staff;
    } refused[] = {
        {"another company's provider in place of the stored one", QStringList{theirs}, std::nullopt},
        {"an unknown provider", QStringList{unknown}, QStringList{}},
        {"another company's member, with the providers emptied first", QStringList{}, QStringList{stranger}},
        {"an unknown member", std::nullopt, QStringList{unknown}},
    };
    // All attempts are compared with the same starting sets, which works because none of them may
    // change anything. In the third, removing the providers would be valid by itself, so the
    // refused member has to undo that half too.
    for (const auto &attempt : refused) {
        SCOPED_TRACE(attempt.what);
        const QString failure = failureOf(
            [&] { testing::runTask(m_repository->syncStoreLinks(owner.storeId, attempt.providers, attempt.staff)); });
        EXPECT_FALSE(failure.isEmpty());
        EXPECT_EQ(providersOf(owner.storeId), providersBefore);
        EXPECT_EQ(staffOf(owner.storeId), staffBefore);
    }
}

TEST_F(StoreRepositoryOnStack, AnotherCompanysStoreIsNeitherReadNorWrittenAfterASecondSignIn)
{
    const Owner first = makeOwner();
    const Owner second = makeOwner();
    const QString firstProvider = addProvider(first, u"Primo"_s);
    signIn(first);
    testing::runTask(m_repository->syncStoreProviders(first.storeId, {firstProvider}));
    ASSERT_EQ(fetch().size(), 1u);

    // The repository is not rebuilt: the same object must now answer for the second company.
    signIn(second);
    const std::vector<StoreModel> seen = fetch();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front().id, second.storeId);

    // The first company's store, by its id, is out of reach: links, edits and saves alike.
    EXPECT_FALSE(failureOf([&] {
                     // Empty lists would wipe the first store's links if they were accepted, so
                     // the provider still being there is the real proof.
                     testing::runTask(m_repository->syncStoreLinks(first.storeId, QStringList{}, QStringList{}));
                 }).isEmpty());
    EXPECT_EQ(providersOf(first.storeId), (std::set<QString>{firstProvider}));
    // With the id of an existing store set, this save is an edit of the first company's row and
    // not a new store.
    StoreModel hijack;
    hijack.id = first.storeId;
    hijack.name = u"Preso"_s;
    (void)failureOf([&] { (void)testing::runTask(m_repository->saveStore(hijack)); });
    // The outcome of the save is discarded, so the test holds whether it throws or simply changes
    // nothing. What counts is the stored row: the name must not be the new one, and the store must
    // not have moved to the second company.
    const QJsonArray firstStore = m_admin->select(u"stores"_s, u"id"_s, first.storeId);
    ASSERT_EQ(firstStore.size(), 1);
    EXPECT_NE(firstStore.first().toObject().value("name").toString(), "Preso");
    EXPECT_EQ(firstStore.first().toObject().value("company_id").toString(), first.companyId);
}

// The shared link helper builds its statements from table names: it takes only the two link tables,
// whoever calls it.
TEST_F(StoreRepositoryOnStack, TheLinkHelperRefusesAnyOtherTable)
{
    const Owner owner = makeOwner();
    // The first pair names a table that holds no links. The second names a permitted table with
    // the wrong column, so both parts of the pair have to be checked by the helper.
    for (const auto &[table, column] : {std::pair{"stores", "company_id"}, std::pair{"staff_in_stores", "store_id"}}) {
        SCOPED_TRACE(table);
        const QJsonObject arguments{{"link_table", table},
                                    {"linked_column", column},
                                    {"store_id", owner.storeId},
                                    {"linked_ids", QJsonArray{owner.staffId}}};
        // Posts to the function directly with the owner's own token, so the answer comes from the
        // database function and not from the repository.
        const testing::Reply reply = testing::send("POST", m_stack.url + u"/rest/v1/rpc/replace_store_links"_s,
                                                   {{"apikey", m_stack.publishableKey},
                                                    {"Authorization", "Bearer " + owner.user.accessToken},
                                                    {"Content-Type", "application/json"}},
                                                   QJsonDocument(arguments).toJson(QJsonDocument::Compact));
        EXPECT_EQ(reply.status, 400) << reply.body.toStdString();
        // The code in the body tells this refusal apart from other replies with status 400.
        EXPECT_EQ(reply.object()["code"].toString(), u"22023"_s);
    }
    EXPECT_EQ(m_admin->select(u"stores"_s, u"id"_s, owner.storeId).size(), 1);
    // The one staff link the tenant was created with must survive both calls.
    EXPECT_EQ(m_admin->select(u"staff_in_stores"_s, u"store_id"_s, owner.storeId).size(), 1);
}

TEST_F(StoreRepositoryOnStack, WithoutACompanyTheListFailsWithoutAsking)
{
    const Owner owner = makeOwner();
    signIn(owner);
    // The client stays signed in; only the company the repository asks for is gone.
    m_sessionCompany.reset();
    EXPECT_FALSE(failureOf([&] { (void)fetch(); }).isEmpty());
}

// The shared holder on the same stack: one load fills the stores and the staff of each, and a save of
// links reloads them.
TEST_F(StoreRepositoryOnStack, TheHolderLoadsStoresWithTheirStaffAndSavesTheTickedLinks)
{
    const Owner owner = makeOwner();
    const QString wind = addProvider(owner, u"Wind"_s);
    const QString anna = addStaff(owner, u"Anna"_s);
    signIn(owner);
    // Declared before the cubit, whose callback holds a reference to it, so that it is destroyed
    // after the cubit.
    std::vector<StoreModel> told;
    StoreCubit stores(m_repository, [&](const StoreModel &store) { told.push_back(store); });

    testing::runTask(stores.loadStores());
    ASSERT_EQ(stores.state().status, StoreStatus::success);
    ASSERT_EQ(stores.state().stores.size(), 1u);
    EXPECT_EQ(stores.state().staffOf(owner.storeId).size(), 1u);

    // A copy, since the saves below replace the state it comes from. It keeps the links as they
    // were at this point: one member and no providers.
    const StoreModel store = stores.state().stores.front();
    // Only the id is filled in, here and for the member below; the link save works from the ids.
    ProviderModel provider;
    provider.id = wind;
    StaffMemberModel member;
    member.id = anna;
    // The list replaces the stored links, so the member already there has to be in it. One kept
    // and one added give the 2 expected below; Anna alone would leave 1.
    const std::vector<StaffMemberModel> staff{store.associatedStaff.front(), member};
    EXPECT_TRUE(testing::runTask(stores.saveProvidersForStore(store, {provider}, staff)));
    EXPECT_EQ(stores.state().status, StoreStatus::success);
    EXPECT_EQ(stores.state().stores.front().associatedProviders.size(), 1u);
    EXPECT_EQ(stores.state().staffOf(owner.storeId).size(), 2u);

    EXPECT_TRUE(testing::runTask(stores.saveStore(copyWith(store, &StoreModel::isActive, false))));
    EXPECT_FALSE(stores.state().stores.front().isActive);
    EXPECT_EQ(stores.state().savedStore->id, store.id);
    // Two saves have succeeded by now but only one store was reported: saving a store calls the
    // callback, saving its links does not.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told.back().isActive);
    // The reported store carries no staff although two members are linked, so a listener cannot
    // read the links from it.
    EXPECT_TRUE(told.back().associatedStaff.empty());

    // A link the backend refuses fails with the holder's sentence and keeps the list on screen.
    StaffMemberModel unknown;
    unknown.id = u"00000000-0000-4000-8000-000000000000"_s;
    // The empty provider list would unlink Wind if it were applied before the member is refused;
    // the last check of the test shows that Wind is still linked.
    EXPECT_FALSE(testing::runTask(stores.saveProvidersForStore(store, {}, std::vector{unknown})));
    EXPECT_EQ(stores.state().status, StoreStatus::failure);
    EXPECT_TRUE(stores.state().errorMessage->startsWith(u"Errore nel salvataggio dei provider: "_s));
    EXPECT_EQ(stores.state().stores.size(), 1u);
    EXPECT_EQ(providersOf(owner.storeId), (std::set<QString>{wind}));
}

// A failed load keeps the list it had, and its text stays through later states until another failure.
TEST_F(StoreRepositoryOnStack, AFailedLoadKeepsTheListAndItsTextStaysUntilTheNextFailure)
{
    const Owner owner = makeOwner();
    signIn(owner);
    StoreCubit stores(m_repository);
    testing::runTask(stores.loadStores());
    ASSERT_EQ(stores.state().stores.size(), 1u);

    // Makes the next load fail by taking the company away, with no need to disturb the backend.
    m_sessionCompany.reset();
    testing::runTask(stores.loadStores());
    EXPECT_EQ(stores.state().status, StoreStatus::failure);
    EXPECT_EQ(stores.state().stores.size(), 1u);
    EXPECT_EQ(stores.state().staffOf(owner.storeId).size(), 1u);
    // Copied, to be compared with the state after the next load.
    const std::optional<QString> failure = stores.state().errorMessage;
    ASSERT_TRUE(failure.has_value());

    m_sessionCompany = owner.companyId;
    testing::runTask(stores.loadStores());
    EXPECT_EQ(stores.state().status, StoreStatus::success);
    // The text outlives a successful load, so whoever shows it has to look at the status and not
    // at whether a text is present.
    EXPECT_EQ(stores.state().errorMessage, failure);
}

// The route and the page both load the stores when the page opens: an answer to the older load that
// arrives last, read after the newer one, must not replace the newer one's list.
TEST_F(StoreRepositoryOnStack, TheHolderKeepsTheNewerLoadWhenTheOlderAnswersLast)
{
    const Owner owner = makeOwner();
    testing::LoopbackProxy relay(m_stack.baseUrl());
    int storeReads = 0;
    relay.setRules([&](const QString &method, const QString &path) {
        testing::LoopbackProxy::Rule rule;
        // The counter comes last in the condition, so it rises only for reads of the stores. The
        // first read sees 0 and is held for 600 ms; the second sees 1 and passes at once.
        if (method == u"GET"_s && path.startsWith(u"/rest/v1/stores"_s) && storeReads++ == 0)
            rule.delay = std::chrono::milliseconds(600);
        return rule;
    });
    // A client of its own, signed in through the proxy; the fixture's repository does not pass
    // through it.
    const auto client = testing::signedInClient(m_stack, owner.user.email, owner.user.password, relay.url());
    const QString company = owner.companyId;
    StoreCubit stores(std::make_shared<StoreRepository>(client, [company] { return std::optional(company); }));

    auto older = stores.loadStores();
    // The second load may start only once the first has reached the proxy, or the delay could fall
    // on the wrong one.
    ASSERT_TRUE(testing::waitUntil([&] { return storeReads == 1; }));
    testing::runTask(stores.loadStores());
    ASSERT_EQ(stores.state().stores.size(), 1u);
    // Held back until now, the older load reads the store added since and answers last.
    addStore(owner, u"Arrivato Dopo"_s);
    testing::runTask(std::move(older));
    EXPECT_EQ(stores.state().status, StoreStatus::success);
    // The older answer holds two stores and the newer one held one, so a size of 1 shows that the
    // late answer was dropped.
    EXPECT_EQ(stores.state().stores.size(), 1u);
}

} // namespace
} // namespace korvan

/*
 * Runs saving and reading of providers against a live backend, first through the repository, then
 * through the form and list cubits and the sheet for a new operation line. A test creates its
 * tenants with an admin client, signs one of them in on the shared client and then acts as that
 * user. Signing in also sets the company the repository works for, so it has to come before a save
 * or a read. Results are checked twice where it matters: in what the repository returns, and in
 * the table rows the admin client reads whichever company they belong to.
 */
#include "core/data/app_exception.h"
#include "features/master_data/providers/blocs/provider_form_cubit.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/providers/data/provider_repository.h"
#include "features/operations/blocs/operation_details_list_cubit.h"
#include "features/operations/ui/operation_detail_sheet.h"
#include "features/operations/ui/operation_details_section.h"

#include "stack_testing.h"

#include <supabase/auth.h>
#include <supabase/client.h>
#include <supabase/exceptions.h>

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Name and main flag are the parts the tests compare, so the address is the same for every
// location.
ProviderLocationModel location(const QString &name, bool isMain = false)
{
    ProviderLocationModel l;
    l.name = name;
    l.address = u"Via Roma 1"_s;
    l.city = u"Milano"_s;
    l.zipCode = u"20100"_s;
    l.province = u"MI"_s;
    l.isMain = isMain;
    return l;
}

// The backend's code of the refusal a call ended with; empty when it succeeded.
template<typename Call>
QString refusalOf(Call call)
{
    // Only the backend's refusals become a code. Another kind of exception leaves the helper and
    // fails the test, so it can't pass for a refusal.
    try {
        (void)call();
    } catch (const supabase::PostgrestException &error) {
        return error.code();
    }
    return {};
}

// Keeps the order of the input, so comparing the result with a list also checks how the repository
// sorted it.
QStringList namesOf(const std::vector<ProviderModel> &providers)
{
    QStringList names;
    for (const ProviderModel &p : providers)
        names.append(p.name);
    return names;
}

// Marks a main location with a star, so one comparison covers names, order and main flag: Sede and
// a main Lab give "Sede", "Lab*".
QStringList namesOf(const QList<ProviderLocationModel> &locations)
{
    QStringList names;
    for (const ProviderLocationModel &l : locations)
        names.append(l.name + (l.isMain ? u"*"_s : QString()));
    return names;
}

// One client and one repository for the whole run, whose company follows whoever signed in last.
class ProvidersOnStack : public testing::StackTest
{
protected:
    using Tenant = testing::TestTenant;

    void SetUp() override
    {
        // The base class goes first, since noStack() and m_stack are used right after it.
        StackTest::SetUp();
        // Without a stack the clients and the repository stay null.
        if (noStack())
            return;
        m_admin = std::make_unique<testing::StackAdmin>(m_stack);
        m_client = std::make_shared<supabase::Client>(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
        testing::runTask(m_client->initialize());
        // The callback reads the member when it is called, so a later signIn() changes the company
        // without building a new repository. It captures this, so the repository must not be used
        // after the fixture is gone.
        m_repository = std::make_shared<ProviderRepository>(m_client, [this] { return m_sessionCompany; });
    }

    [[nodiscard]] Tenant makeTenant() const { return m_admin->createTenant(u"providers"_s); }

    // Switches the shared client to the tenant's user. A user still signed in is signed out first;
    // on a fresh client there is no session and that step is skipped.
    void signIn(const Tenant &tenant)
    {
        if (m_client->auth().currentSession())
            testing::runTask(m_client->auth().signOut());
        (void)testing::runTask(m_client->auth().signInWithPassword(tenant.user.email, tenant.user.password));
        // Set after the sign-in has succeeded, so a failed one doesn't leave the repository with a
        // company its user isn't signed in to.
        m_sessionCompany = tenant.companyId;
    }

    // Adds a store beside the one the tenant already has and returns the id the backend gave it.
    QString addStore(const Tenant &tenant, const QString &name) const
    {
        return m_admin
            ->insert(u"stores"_s,
                     QJsonObject{{"company_id", tenant.companyId}, {"name", name}, {"address", "Via Po 1"}})
            .value("id")
            .toString();
    }

    // Without an id a new provider is created; with one the stored provider is changed. Stores and
    // locations are the complete new sets, not additions: a link or location left out of them is
    // removed.
    ProviderModel save(const QString &name, const QStringList &stores, const QList<ProviderLocationModel> &locations,
                       std::optional<QString> id = std::nullopt)
    {
        ProviderModel provider;
        provider.id = std::move(id);
        provider.name = name;
        provider.roles = {ProviderRole::mobile};
        return testing::runTask(m_repository->saveProvider(provider, stores, locations));
    }

    [[nodiscard]] QStringList storeIdsOf(const QString &providerId) const
    {
        QStringList ids;
        for (const QJsonValue row : m_admin->select(u"providers_in_stores"_s, u"provider_id"_s, providerId))
            ids.append(row.toObject().value("store_id").toString());
        // The rows are asked for without an order, so they are sorted to make the comparison
        // stable.
        ids.sort();
        return ids;
    }

    // Reads the locations from the table itself, past the repository and the form. The names come
    // back sorted, not in the order they were saved: Uno (main), Due and Tre give "Due", "Tre",
    // "Uno*".
    [[nodiscard]] QStringList storedLocationsOf(const QString &providerId) const
    {
        QStringList names;
        for (const QJsonValue row : m_admin->select(u"provider_locations"_s, u"provider_id"_s, providerId))
            names.append(row.toObject().value("name").toString() +
                         (row.toObject().value("is_main").toBool() ? "*" : ""));
        names.sort();
        return names;
    }

    std::unique_ptr<testing::StackAdmin> m_admin;
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<ProviderRepository> m_repository;
    // Empty until the first signIn().
    std::optional<QString> m_sessionCompany;
};

TEST_F(ProvidersOnStack, ASaveWritesTheProviderItsStoresAndItsLocationsAndTheListsReadThemBack)
{
    const Tenant tenant = makeTenant();
    const QString second = addStore(tenant, u"Secondo"_s);
    signIn(tenant);

    const ProviderModel stored = save(u"Alfa"_s, {tenant.storeId}, {location(u"Sede"_s), location(u"Lab"_s, true)});
    ASSERT_TRUE(stored.id.has_value());
    // save() sets no company on the model, so this value comes from the session's company.
    EXPECT_EQ(stored.companyId, tenant.companyId);
    EXPECT_EQ(stored.colorHex, std::nullopt);
    // Locations come back in the order they were given; sorted by name, Lab would stand before
    // Sede.
    EXPECT_EQ(namesOf(stored.locations.value()), (QStringList{u"Sede"_s, u"Lab*"_s}));
    (void)save(u"Beta"_s, {second}, {});

    EXPECT_EQ(namesOf(testing::runTask(m_repository->getProvidersByStore(tenant.storeId))), QStringList{u"Alfa"_s});
    EXPECT_EQ(namesOf(testing::runTask(m_repository->getProvidersByStore(second))), QStringList{u"Beta"_s});
    const std::vector<ProviderModel> all = testing::runTask(m_repository->getAllCompanyProviders());
    // The company's list runs from Z to A, which puts Alfa at the back; the next check relies on
    // that to find its two locations.
    EXPECT_EQ(namesOf(all), (QStringList{u"Beta"_s, u"Alfa"_s}));
    EXPECT_EQ(all.back().locations.value().size(), 2);
    EXPECT_EQ(testing::runTask(m_repository->getProviderStoreIds(*stored.id)), QStringList{tenant.storeId});
    // The tenant's own store and the one added above.
    EXPECT_EQ(testing::runTask(m_repository->getCompanyStores()).size(), 2u);

    // Saving with no store switched on removes every link.
    (void)save(u"Alfa"_s, {}, stored.locations.value(), stored.id);
    EXPECT_EQ(storeIdsOf(*stored.id), QStringList{});
}

// The refused save changes three things at once: the name, the set of stores and the location.
// Each is then read through the admin client and must still hold its old value.
TEST_F(ProvidersOnStack, ASaveRefusedHalfWayKeepsEveryLinkAndLocation)
{
    const Tenant other = makeTenant();
    const Tenant tenant = makeTenant();
    signIn(tenant);
    const ProviderModel stored = save(u"Alfa"_s, {tenant.storeId}, {location(u"Sede"_s, true)});
    const QString id = stored.id.value();

    // The second store belongs to another company: the links already rewritten and the location already
    // deleted must come back.
    EXPECT_EQ(refusalOf([&] {
                  return save(u"Rinominato"_s, {tenant.storeId, other.storeId}, {location(u"Nuova"_s)}, id);
              }),
              u"23503"_s);
    // 23503 is PostgreSQL's code for a foreign key violation. The tenant's own store was valid in
    // that call, yet its link must be the old one and no second link may remain.
    EXPECT_EQ(storeIdsOf(id), QStringList{tenant.storeId});
    EXPECT_EQ(storedLocationsOf(id), QStringList{u"Sede*"_s});
    EXPECT_EQ(m_admin->select(u"providers"_s, u"id"_s, id).first().toObject().value("name").toString(), u"Alfa"_s);
}

TEST_F(ProvidersOnStack, ProviderReadsAreIsolatedByTheAccessRulesWithoutACompanyFilter)
{
    const Tenant first = makeTenant();
    const Tenant second = makeTenant();
    signIn(first);
    const ProviderModel mine = save(u"Del Primo"_s, {first.storeId}, {location(u"Sede"_s)});

    signIn(second);
    // The same client and repository, signed in again in the same run, work in the second company.
    EXPECT_EQ(namesOf(testing::runTask(m_repository->getAllCompanyProviders())), QStringList{});
    EXPECT_EQ(namesOf(testing::runTask(m_repository->getProvidersByStore(first.storeId))), QStringList{});
    EXPECT_EQ(testing::runTask(m_repository->getProviderStoreIds(*mine.id)), QStringList{});
    // Asked with no company filter at all, the backend still hands out none of the first company's rows.
    for (const QString &table : {u"providers"_s, u"provider_locations"_s, u"providers_in_stores"_s}) {
        // Goes straight to the client, so no filter of the repository can hide a row. The second
        // company has saved no provider yet, which is why zero is the right count; its own
        // provider has to be saved after this loop.
        const supabase::QueryResult rows = testing::runTask(m_client->from(table).select().execute());
        EXPECT_EQ(rows.data.toArray().size(), 0) << table.toStdString();
    }
    // Nor can it take the first company's provider over by its id.
    EXPECT_EQ(refusalOf([&] { return save(u"Preso"_s, {second.storeId}, {}, mine.id); }), u"PT404"_s);
    // The refusal before this must not spoil the session: the same client can still save a
    // provider of its own company.
    const ProviderModel own = save(u"Del Secondo"_s, {second.storeId}, {});
    EXPECT_EQ(own.companyId, second.companyId);
    // Read as admin, because the second company's user can't see this row and an empty answer
    // would prove nothing about its name.
    EXPECT_EQ(m_admin->select(u"providers"_s, u"id"_s, *mine.id).first().toObject().value("name").toString(),
              u"Del Primo"_s);
}

TEST_F(ProvidersOnStack, TheFormDeletesARemovedLocationOnlyWhenSavedAndReportsAFailedSave)
{
    const Tenant other = makeTenant();
    const Tenant tenant = makeTenant();
    signIn(tenant);
    const ProviderModel stored =
        save(u"Alfa"_s, {tenant.storeId}, {location(u"Uno"_s, true), location(u"Due"_s), location(u"Tre"_s)});
    const QString id = stored.id.value();

    {
        // This form lives in a block of its own, so it is already destroyed when the table is read
        // below.
        ProviderFormCubit left(m_repository, tenant.companyId);
        testing::runTask(left.initForm(tenant.companyId, stored));
        EXPECT_EQ(left.state().selectedStoreIds, QStringList{tenant.storeId});
        // Index 0 is Uno, the main location. Removing it passes the main flag to the next one, so
        // Due becomes "Due*" in the form while the table still has "Uno*".
        left.removeLocationLocal(0);
        EXPECT_EQ(namesOf(left.state().localLocations), (QStringList{u"Due*"_s, u"Tre"_s}));
    }
    // Left without saving: nothing was deleted.
    EXPECT_EQ(storedLocationsOf(id), (QStringList{u"Due"_s, u"Tre"_s, u"Uno*"_s}));

    ProviderFormCubit form(m_repository, tenant.companyId);
    testing::runTask(form.initForm(tenant.companyId, stored));
    form.removeLocationLocal(0);
    // A save refused half-way reports its failure and deletes nothing.
    form.toggleStore(other.storeId);
    // The cubit turns the backend's refusal into false, a failure status and a message, so no
    // exception reaches the caller.
    EXPECT_FALSE(testing::runTask(form.save()));
    EXPECT_EQ(form.state().status, ProviderFormStatus::failure);
    EXPECT_TRUE(form.state().errorMessage.value_or(QString()).startsWith(u"Errore di salvataggio: "_s));
    EXPECT_EQ(storedLocationsOf(id), (QStringList{u"Due"_s, u"Tre"_s, u"Uno*"_s}));

    // A second toggle switches the foreign store off again. The removal of Uno is still pending in
    // the form after the failed save, so this save carries it out.
    form.toggleStore(other.storeId);
    EXPECT_TRUE(testing::runTask(form.save()));
    EXPECT_EQ(form.state().status, ProviderFormStatus::success);
    EXPECT_EQ(storedLocationsOf(id), (QStringList{u"Due*"_s, u"Tre"_s}));
    // After a successful save the form holds the stored locations, with the moved main flag.
    EXPECT_EQ(namesOf(form.state().provider.locations.value()), (QStringList{u"Due*"_s, u"Tre"_s}));
}

TEST_F(ProvidersOnStack, ANewProviderStartsWithTheOnlyStoreSwitchedOnAndNoneOfSeveral)
{
    const Tenant single = makeTenant();
    const Tenant several = makeTenant();
    (void)addStore(several, u"Secondo"_s);

    signIn(single);
    ProviderFormCubit one(m_repository, single.companyId);
    // No provider is passed, which makes this the form for a new one.
    testing::runTask(one.initForm(single.companyId, std::nullopt));
    EXPECT_EQ(one.state().status, ProviderFormStatus::initial);
    // With one store in the company there is nothing to choose, so it is preselected. With two,
    // below, the selection stays empty and the user has to decide.
    EXPECT_EQ(one.state().selectedStoreIds, QStringList{single.storeId});

    signIn(several);
    ProviderFormCubit two(m_repository, several.companyId);
    testing::runTask(two.initForm(several.companyId, std::nullopt));
    EXPECT_EQ(two.state().availableStores.size(), 2u);
    EXPECT_EQ(two.state().selectedStoreIds, QStringList{});
    two.set(&ProviderModel::name, u"Senza negozio"_s);
    ASSERT_TRUE(testing::runTask(two.save()));

    ProviderListCubit lists(m_repository);
    // The provider was saved without a store, so the store's list lacks it and the company's list
    // is the place where it shows up.
    testing::runTask(lists.loadProviders(several.storeId));
    EXPECT_EQ(lists.state().status, ListStatus::ready);
    EXPECT_EQ(namesOf(lists.state().providers), QStringList{});
    testing::runTask(lists.loadAllProviders());
    EXPECT_EQ(namesOf(lists.state().allProviders), QStringList{u"Senza negozio"_s});
}

// A store without a default provider: a new line takes the first of the store's providers that serves its type,
// and the store's list reads from Z to A whatever the case of the names.
TEST_F(ProvidersOnStack, ANewOperationLineTakesTheStoresProviderWhoseNameSortsLast)
{
    const Tenant tenant = makeTenant();
    // Zeta sorts after both other names but is linked to this second store alone. If the new line
    // looked at the whole company, it would take Zeta and the test would fail.
    const QString second = addStore(tenant, u"Secondo"_s);
    signIn(tenant);
    for (const QString &name : {u"alfa"_s, u"Beta"_s})
        (void)save(name, {tenant.storeId}, {});
    (void)save(u"Zeta"_s, {second}, {});

    auto providers = std::make_shared<ProviderListCubit>(m_repository);
    testing::runTask(providers->loadProviders(tenant.storeId));
    // Compared by character code, "alfa" would come first from Z to A, since a is 97 and B is 66.
    // Ignoring case, b comes after a, so Beta leads.
    ASSERT_EQ(namesOf(providers->state().providers), (QStringList{u"Beta"_s, u"alfa"_s}));
    OperationDetailsSection section(std::make_shared<OperationDetailsListCubit>(),
                                    OperationLineServices{.providers = providers});
    section.show();
    OperationDetailSheet *sheet = section.openDetailSheet();
    ASSERT_NE(sheet, nullptr);
    const OperationDetailModel &line = sheet->cubit().state().detail;
    ASSERT_TRUE(line.provider.has_value());
    EXPECT_EQ(line.provider->name, u"Beta"_s);
    // The model and the visible row are checked separately, since a correct provider in the state
    // doesn't prove that the label shows it.
    EXPECT_EQ(sheet->providerRow()->findChild<QLabel *>()->text(), u"Beta"_s);
    sheet->reject();
}

} // namespace
} // namespace korvan

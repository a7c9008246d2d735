/*
 * Drives the provider form and list holders against a fake repository whose answers the test
 * releases by hand, so loads, saves and failures complete in a chosen order. A call records a
 * numbered request in the fake, the test resolves or fails that number, and settle waits until the
 * holder's state shows the outcome. The form tests share helpers that load the form or start a
 * save without waiting for it; the table test and the list tests build their own repository and
 * holder. Request numbers start at 0 for a new repository, so the literal indexes depend on the
 * order of the calls.
 */
#include "features/master_data/providers/blocs/provider_form_cubit.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"

#include "core/data/app_exception.h"

#include "fake_provider_repository.h"
#include "holder_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::FakeProviderRepository;
using testing::provider;
using testing::providerLocation;
using testing::providerNames;
using testing::settle;

// The locations as "name" with "*" for the main one.
QString marks(const QList<ProviderLocationModel> &locations)
{
    QStringList names;
    for (const ProviderLocationModel &l : locations)
        names.append(l.name + (l.isMain ? u"*"_s : QString()));
    return names.join(u' ');
}

// GoogleTest builds a new fixture for every test, so request numbers and form state don't carry
// over. The repository is declared before the form because members are initialised in declaration
// order and the form's initialiser reads it.
struct ProviderFormFixture : ::testing::Test
{
    std::shared_ptr<FakeProviderRepository> repository = std::make_shared<FakeProviderRepository>();
    ProviderFormCubit form{repository, u"company-1"_s};

    // Starts a save and returns at once with a shared slot. The slot stays empty while the save is
    // pending and holds its result afterwards, so a test can look at the state in between:
    // has_value() means finished, ** reads the bool.
    std::shared_ptr<std::optional<bool>> startSave()
    {
        auto outcome = std::make_shared<std::optional<bool>>();
        // The form and the slot are parameters, not captures: parameters live in the coroutine
        // frame, while captures would vanish with the temporary lambda at the end of this
        // statement, before a suspended save resumes. The slot is held by value so that it
        // outlives the caller's copy.
        [](ProviderFormCubit &holder, std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<> {
            *into = co_await holder.save();
        }(form, outcome);
        return outcome;
    }

    // Takes the form through a whole load. The store list is answered first, then the links if the
    // provider has an id. An ASSERT failing in here leaves this helper, not the calling test.
    void init(std::optional<ProviderModel> given, std::vector<StoreChoice> stores, QStringList links = {})
    {
        (void)form.initForm(u"company-1"_s, given);
        const bool stored = given && given->id;
        // Read before the stores are answered, because that answer can set off the links request.
        // The old count doubles as the number of the next request: with none asked so far it is 0,
        // and the wait below ends once the count reaches 1.
        const int linkAnswers = repository->links.asked();
        // The newest request has number asked() - 1. This needs initForm to have asked for the
        // stores before it returned.
        repository->stores.resolve(repository->stores.asked() - 1, std::move(stores));
        if (stored) {
            ASSERT_TRUE(settle([&] { return repository->links.asked() > linkAnswers; }));
            repository->links.resolve(linkAnswers, std::move(links));
        }
        ASSERT_TRUE(settle([&] { return form.state().status != ProviderFormStatus::loading; }));
    }
};

// The main-location rules, each as a walk over the local list from a starting list.
struct LocationCase
{
    const char *name;
    QList<ProviderLocationModel> start;
    std::function<void(ProviderFormCubit &)> walk;
    const char *expected;
};

TEST_F(ProviderFormFixture, TheLocalLocationsKeepExactlyTheMainMarksTheRulesGive)
{
    const std::vector<LocationCase> cases{
        {"the first one added is the main one even with the switch off",
         {},
         [](ProviderFormCubit &f) { f.addLocationLocal(providerLocation("A")); },
         "A*"},
        {"a second one added as main takes the mark",
         {},
         [](ProviderFormCubit &f) {
             f.addLocationLocal(providerLocation("A"));
             // A got the mark for being alone, so the list reads "A*" here; B comes with its
             // switch on and clears it.
             f.addLocationLocal(providerLocation("B", true));
         },
         "A B*"},
        {"a second one added without the switch leaves the mark",
         {},
         [](ProviderFormCubit &f) {
             f.addLocationLocal(providerLocation("A"));
             f.addLocationLocal(providerLocation("B"));
         },
         "A* B"},
        {"editing the only one with the switch off keeps it the main one",
         {providerLocation("A", true)},
         [](ProviderFormCubit &f) { f.updateLocationLocal(0, providerLocation("A2")); },
         "A2*"},
        {"editing the main one of several with the switch off leaves none",
         {providerLocation("A", true), providerLocation("B")},
         [](ProviderFormCubit &f) { f.updateLocationLocal(0, providerLocation("A2")); },
         "A2 B"},
        {"editing another one as main moves the mark",
         {providerLocation("A", true), providerLocation("B")},
         [](ProviderFormCubit &f) { f.updateLocationLocal(1, providerLocation("B", true)); },
         "A B*"},
        {"editing outside the list changes nothing",
         {providerLocation("A", true)},
         [](ProviderFormCubit &f) { f.updateLocationLocal(3, providerLocation("X", true)); },
         "A*"},
        {"removing the main one of three passes the mark to the first remaining",
         {providerLocation("A"), providerLocation("B", true), providerLocation("C")},
         [](ProviderFormCubit &f) { f.removeLocationLocal(1); },
         "A* C"},
        {"removing another one leaves the mark",
         {providerLocation("A", true), providerLocation("B")},
         [](ProviderFormCubit &f) { f.removeLocationLocal(1); },
         "A*"},
        {"removing outside the list changes nothing",
         {providerLocation("A", true)},
         [](ProviderFormCubit &f) { f.removeLocationLocal(-1); },
         "A*"},
        {"the star marks one and unmarks all others",
         {providerLocation("A", true), providerLocation("B"), providerLocation("C")},
         [](ProviderFormCubit &f) { f.setMainLocationLocal(2); },
         "A B C*"},
        {"the star on the main one changes nothing",
         {providerLocation("A", true), providerLocation("B")},
         [](ProviderFormCubit &f) { f.setMainLocationLocal(0); },
         "A* B"},
        {"the star outside the list changes nothing",
         {providerLocation("A", true)},
         [](ProviderFormCubit &f) { f.setMainLocationLocal(5); },
         "A*"},
    };
    for (const LocationCase &c : cases) {
        // Each case gets a repository and holder of its own, so neither marks nor request numbers
        // leak from one case to the next.
        auto repo = std::make_shared<FakeProviderRepository>();
        ProviderFormCubit holder(repo, u"company-1"_s);
        ProviderModel given = provider("p1", "Alfa");
        given.locations = c.start;
        (void)holder.initForm(u"company-1"_s, given);
        repo->stores.resolve(0, {});
        ASSERT_TRUE(settle([&] { return repo->links.asked() == 1; })) << c.name;
        repo->links.resolve(0, {});
        // The walk waits for the end of the load, so that no answer still under way can change the
        // list under it.
        ASSERT_TRUE(settle([&] { return holder.state().status == ProviderFormStatus::initial; })) << c.name;
        c.walk(holder);
        EXPECT_EQ(marks(holder.state().localLocations), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST_F(ProviderFormFixture, ARemovedStoredLocationIsNotDeletedBeforeTheSaveAndTheSaveLeavesItOut)
{
    ProviderModel given = provider("p1", "Alfa");
    given.locations = QList{providerLocation("A", true, "l1"), providerLocation("B", false, "l2")};
    init(given, {StoreChoice{u"s1"_s, u"Centro"_s}}, {u"s1"_s});
    // Takes out the main location, so B, stored as not main, inherits the mark: "A* B" becomes
    // "B*".
    form.removeLocationLocal(0);
    EXPECT_TRUE(repository->saves.empty());

    const auto outcome = startSave();
    // The request is already recorded when startSave returns, so no wait is needed. ASSERT guards
    // the front() calls, which are undefined on an empty container.
    ASSERT_EQ(repository->saves.size(), 1u);
    EXPECT_EQ(marks(repository->saves.front().locations), u"B*"_s);
    EXPECT_EQ(repository->saves.front().storeIds, QStringList{u"s1"_s});
    repository->saved.fail(0, std::make_exception_ptr(AppException(u"rete assente"_s)));
    ASSERT_TRUE(settle([&] { return outcome->has_value(); }));
    EXPECT_FALSE(**outcome);
    EXPECT_EQ(form.state().status, ProviderFormStatus::failure);
    EXPECT_EQ(form.state().errorMessage, u"Errore di salvataggio: Exception: rete assente"_s);
    // Nothing of the form is lost: the removal stays in it for the next try.
    EXPECT_EQ(marks(form.state().localLocations), u"B*"_s);
    EXPECT_TRUE(form.dirty());
}

TEST_F(ProviderFormFixture, ASaveSendsTheFormAndShowsTheStoredProvider)
{
    init(std::nullopt, {StoreChoice{u"s1"_s, u"Centro"_s}});
    EXPECT_EQ(form.state().selectedStoreIds, QStringList{u"s1"_s});
    EXPECT_EQ(form.state().provider.companyId, u"company-1"_s);
    EXPECT_TRUE(form.state().provider.isActive);
    form.set(&ProviderModel::name, u"Alfa"_s);
    form.set(&ProviderModel::vatNumber, u"IT123"_s);
    form.set(&ProviderModel::colorHex, u"#E60000"_s);
    form.toggleRole(ProviderRole::mobile);
    form.toggleRole(ProviderRole::energy);
    // The second toggle takes the role out again: mobile, then mobile and energy, then energy
    // alone.
    form.toggleRole(ProviderRole::mobile);
    // The single store was preselected, so this toggle clears it and the save carries an empty
    // store list.
    form.toggleStore(u"s1"_s);
    form.addLocationLocal(providerLocation("Sede"));

    const auto first = startSave();
    const auto second = startSave();
    // The second save ends without any answer from the repository, while the first is still
    // pending; that explains the loading status and the single recorded save.
    ASSERT_TRUE(settle([&] { return second->has_value(); }));
    EXPECT_FALSE(**second); // one save at a time
    EXPECT_EQ(form.state().status, ProviderFormStatus::loading);
    ASSERT_EQ(repository->saves.size(), 1u);
    const auto &sent = repository->saves.front();
    EXPECT_EQ(sent.provider.name, u"Alfa"_s);
    EXPECT_EQ(sent.provider.vatNumber, u"IT123"_s);
    EXPECT_EQ(sent.provider.colorHex, u"#E60000"_s);
    EXPECT_EQ(sent.provider.roles, QList<ProviderRole>{ProviderRole::energy});
    EXPECT_EQ(sent.storeIds, QStringList{});
    EXPECT_EQ(marks(sent.locations), u"Sede*"_s);

    ProviderModel stored = sent.provider;
    // The answer differs from what was sent in the ids, so the checks on p9 and l9 show that the
    // form took over the stored version.
    stored.id = u"p9"_s;
    stored.locations = QList{providerLocation("Sede", true, "l9")};
    repository->saved.resolve(0, stored);
    ASSERT_TRUE(settle([&] { return first->has_value(); }));
    EXPECT_TRUE(**first);
    EXPECT_EQ(form.state().status, ProviderFormStatus::success);
    EXPECT_EQ(form.state().provider.id, u"p9"_s);
    EXPECT_EQ(form.state().localLocations.front().id, u"l9"_s);
    EXPECT_FALSE(form.dirty());
}

TEST_F(ProviderFormFixture, ANameOfSpacesIsRefusedWithoutAskingTheBackend)
{
    init(std::nullopt, {});
    form.set(&ProviderModel::name, u"   "_s);
    // The form refuses before it reaches the repository, so the save ends with nothing to resolve.
    const auto outcome = startSave();
    ASSERT_TRUE(settle([&] { return outcome->has_value(); }));
    EXPECT_FALSE(**outcome);
    EXPECT_EQ(form.state().status, ProviderFormStatus::failure);
    EXPECT_EQ(form.state().errorMessage, u"Il nome è obbligatorio"_s);
    EXPECT_TRUE(repository->saves.empty());
}

TEST_F(ProviderFormFixture, AStoredProviderStartsWithItsStoresAndAFailedLoadSaysSo)
{
    init(provider("p1", "Alfa"), {StoreChoice{u"s1"_s, u"A"_s}, StoreChoice{u"s2"_s, u"B"_s}}, {u"s2"_s});
    EXPECT_EQ(repository->linksAsked, QStringList{u"p1"_s});
    EXPECT_EQ(form.state().selectedStoreIds, QStringList{u"s2"_s});
    EXPECT_EQ(form.state().availableStores.size(), 2u);

    (void)form.initForm(u"company-1"_s, std::nullopt);
    // Number 1, because init used up store request 0.
    repository->stores.fail(1, std::make_exception_ptr(AppException(u"negato"_s)));
    ASSERT_TRUE(settle([&] { return form.state().status == ProviderFormStatus::failure; }));
    EXPECT_EQ(form.state().errorMessage, u"Errore durante l'inizializzazione: Exception: negato"_s);
    // The form stays usable with what it had.
    EXPECT_EQ(form.state().provider.name, u"Alfa"_s);
}

TEST(ProviderListCubit, AnOlderAnswerNeverReplacesANewerOneAndAFailureKeepsTheLists)
{
    auto repository = std::make_shared<FakeProviderRepository>();
    ProviderListCubit lists(repository);
    (void)lists.loadProviders(u"s1"_s);
    (void)lists.loadProviders(u"s2"_s);
    EXPECT_EQ(lists.state().status, ListStatus::loading);
    // Number 1 belongs to the later call for s2. Answering it first and the older s1 afterwards
    // would leave the wrong list if the last arrival won.
    repository->byStore.resolve(1, {provider("p2", "Del Secondo")});
    repository->byStore.resolve(0, {provider("p1", "Del Primo")});
    // The right result is that the state doesn't change, so there is no condition for settle to
    // wait on; pending answers are just given time to arrive.
    testing::letAnswersArrive();
    EXPECT_EQ(lists.state().status, ListStatus::ready);
    EXPECT_EQ(providerNames(lists.state().providers), QStringList{u"Del Secondo"_s});

    (void)lists.loadAllProviders();
    repository->all.resolve(0, {provider("p1", "A"), provider("p2", "B")});
    ASSERT_TRUE(settle([&] { return lists.state().allProviders.size() == 2; }));
    EXPECT_EQ(providerNames(lists.state().providers), QStringList{u"Del Secondo"_s});

    (void)lists.loadAllProviders();
    repository->all.fail(1, std::make_exception_ptr(AppException(u"offline"_s)));
    ASSERT_TRUE(settle([&] { return lists.state().status == ListStatus::error; }));
    EXPECT_EQ(lists.state().errorMessage, u"Exception: offline"_s);
    EXPECT_EQ(lists.state().allProviders.size(), 2u);
}

TEST(ProviderListCubit, AnotherCompanyForgetsBothListsAndDropsTheAnswersStillOnTheirWay)
{
    auto repository = std::make_shared<FakeProviderRepository>();
    ProviderListCubit lists(repository);
    lists.followCompany(u"first"_s);
    (void)lists.loadProviders(u"s1"_s);
    repository->byStore.resolve(0, {provider("p1", "Del Primo")});
    ASSERT_TRUE(settle([&] { return lists.state().status == ListStatus::ready; }));
    lists.followCompany(u"first"_s); // the same company keeps what it has
    EXPECT_EQ(providerNames(lists.state().providers), QStringList{u"Del Primo"_s});

    (void)lists.loadAllProviders();
    // No company counts as a change from "first", so the state goes back to its default while the
    // request for all providers is still open.
    lists.followCompany(std::nullopt); // signed out
    EXPECT_EQ(lists.state(), ProviderListState{});
    // This answer belongs to the company that was left. Taking it in would show its providers
    // after the sign-out.
    repository->all.resolve(0, {provider("p1", "Del Primo")});
    testing::letAnswersArrive();
    EXPECT_EQ(lists.state(), ProviderListState{});
}

} // namespace
} // namespace korvan

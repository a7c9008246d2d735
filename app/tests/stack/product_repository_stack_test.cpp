/*
 * Checks the product repository, and the cubit built on it, against a running stack. Brands and
 * models are written through a signed-in client and read back through the same repository, through
 * a second company's repository, or through the admin handle where the raw rows matter. Each test
 * starts with a company of its own, so expected lists can be compared whole. The fixture signs in
 * before it builds the repository, and that one repository then serves the test even when the
 * session moves to another company. The last two tests put the cubit on top, the second of them
 * behind a proxy that refuses one kind of request.
 */
#include "features/master_data/products/blocs/products_cubit.h"
#include "features/master_data/products/data/product_repository.h"

#include "failure_text.h"
#include "loopback_proxy.h"
#include "stack_testing.h"

#include <supabase/auth.h>
#include <supabase/client.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::failureOf;

// Keeps the order of the records and any duplicates, so comparing the result with a list checks
// the sorting and the count along with the names.
QStringList namesOf(const auto &records)
{
    QStringList names;
    for (const auto &record : records)
        names.append(record.name);
    return names;
}

// Compares optionals: an empty id would match a model that has none, so callers pass the id of a
// stored record.
bool holds(const std::vector<ModelModel> &models, const std::optional<QString> &id)
{
    return std::any_of(models.begin(), models.end(), [&id](const ModelModel &model) { return model.id == id; });
}

// The catalogue repository signed in as a shop owner whose company is asked at every call.
class ProductRepositoryOnStack : public testing::TenantSwitchingTest
{
protected:
    void SetUp() override
    {
        TenantSwitchingTest::SetUp();
        // A return inside the base set-up ends only that function, so the check is needed again
        // here before m_admin is used.
        if (noStack())
            return;
        m_mine = m_admin->createTenant(u"catalogue"_s);
        signIn(m_mine);
        // Built after the sign-in and not rebuilt when a test signs in again or changes
        // m_sessionCompany.
        m_products = std::make_unique<ProductRepository>(m_client, companyId());
    }

    // Hands back the record as the repository returned it, with the id and company that the tests
    // go on to use. No id is passed in, so the upsert creates a brand.
    BrandModel brand(const QString &name)
    {
        return testing::runTask(m_products->upsertBrand(BrandModel{.name = name, .isActive = true}));
    }

    // The brand must come from a stored record: value() throws when its id is empty.
    ModelModel model(const BrandModel &brand, const QString &name)
    {
        return testing::runTask(
            m_products->upsertModel(ModelModel{.name = name, .brandId = brand.id.value(), .isActive = true}));
    }

    testing::TestTenant m_mine;
    // Empty once the quick creation test has moved it out; brand() and model() can't be called
    // after that.
    std::unique_ptr<ProductRepository> m_products;
};

TEST_F(ProductRepositoryOnStack, BrandsAreStoredTrimmedInLowerCaseAndListedFromZToA)
{
    const BrandModel samsung = brand(u"  SAMSUNG "_s);
    EXPECT_EQ(samsung.name, u"Samsung"_s);
    EXPECT_EQ(samsung.companyId, m_mine.companyId);
    // Read as a raw row by the admin, because the repository hands back the display form: "
    // SAMSUNG " is stored as "samsung" and returned as "Samsung".
    EXPECT_EQ(m_admin->select(u"brands"_s, u"id"_s, samsung.id.value())[0][u"name"_s].toString(), u"samsung"_s);
    brand(u"apple"_s);
    brand(u"Xiaomi"_s);
    // The brands were created as Samsung, Apple, Xiaomi, so the expected list matches neither the
    // order of creation nor an ascending sort.
    EXPECT_EQ(namesOf(testing::runTask(m_products->getBrands())), (QStringList{u"Xiaomi"_s, u"Samsung"_s, u"Apple"_s}));

    // The copy keeps the id, which makes this upsert a change of the same brand instead of a new
    // one.
    const BrandModel renamed =
        testing::runTask(m_products->upsertBrand(copyWith(samsung, &BrandModel::name, u"Samsung Mobile"_s)));
    EXPECT_EQ(renamed.id, samsung.id);
    EXPECT_EQ(renamed.name, u"Samsung Mobile"_s);
}

TEST_F(ProductRepositoryOnStack, AModelCarriesTheComposedNameAndOnceSwitchedOffIsListedNowhere)
{
    const BrandModel apple = brand(u"APPLE"_s);
    const ModelModel iphone = model(apple, u" iphone 15 PRO "_s);
    EXPECT_EQ(iphone.name, u"iPhone 15 Pro"_s);
    EXPECT_EQ(iphone.nameWithBrand, u"Apple iPhone 15 Pro"_s);
    const ModelModel ipad = model(apple, u"ipad air"_s);
    EXPECT_EQ(namesOf(testing::runTask(m_products->getModelsByBrand(apple.id.value()))),
              (QStringList{u"iPhone 15 Pro"_s, u"iPad Air"_s}));

    testing::runTask(m_products->toggleActiveStatus(iphone.id.value(), false));
    EXPECT_FALSE(holds(testing::runTask(m_products->getModels()), iphone.id));
    // The iPad still being listed shows that switching off touched one model and that the list
    // isn't simply empty.
    EXPECT_TRUE(holds(testing::runTask(m_products->getModels()), ipad.id));
    EXPECT_FALSE(holds(testing::runTask(m_products->getModelsByBrand(apple.id.value())), iphone.id));
    EXPECT_FALSE(holds(testing::runTask(m_products->searchModels(u"iphone"_s)), iphone.id));
}

TEST_F(ProductRepositoryOnStack, ASearchFindsItsTextLiterallyWhateverItHolds)
{
    const BrandModel odd = brand(u"odd"_s);
    // Each name holds characters that mean something in a LIKE pattern or in a filter expression:
    // percent, underscore, comma, brackets, quotes, dots and backslash.
    const QStringList names{u"sconto 50% extra"_s, u"modello_x"_s,    u"uno, due (tre)"_s,
                            u"l'altro \"bis\""_s,  u"eq.5 is.null"_s, u"back\\slash"_s};
    std::vector<ModelModel> stored;
    for (const QString &name : names)
        stored.push_back(model(odd, name));
    // Decoys that match only if a wildcard is left active: "0% e" as a pattern would also find
    // "500 extra", and "o_x" would also find "modelloxx".
    model(odd, u"sconto 500 extra"_s);
    model(odd, u"modelloxx"_s);

    const struct
    {
        QString query;
        // The one model that the query must find; empty when it must find none.
        std::optional<QString> only;
    } cases[] = {
        {u"%"_s, stored[0].id},
        {u"0% e"_s, stored[0].id},
        {u"_"_s, stored[1].id},
        {u"o_x"_s, stored[1].id},
        {u", due ("_s, stored[2].id},
        {u")"_s, stored[2].id},
        {u"'altro \"b"_s, stored[3].id},
        {u"eq.5"_s, stored[4].id},
        {u"\\"_s, stored[5].id},
        {u"name_with_brand.eq.x,or(is_active.eq.false)"_s, std::nullopt},
        {u"*)&limit=1000&name=eq."_s, std::nullopt},
    };
    for (const auto &[query, only] : cases) {
        const std::vector<ModelModel> found = testing::runTask(m_products->searchModels(query));
        if (only) {
            // Stops the test on a wrong count, since front() on an empty vector is undefined.
            ASSERT_EQ(found.size(), 1u) << query.toStdString();
            EXPECT_EQ(found.front().id, only) << query.toStdString();
        } else {
            EXPECT_TRUE(found.empty()) << query.toStdString();
        }
    }
}

TEST_F(ProductRepositoryOnStack, ASearchHandsBackAtMostTenActiveModelsInAnyCase)
{
    // Twelve models match the search, two more than the limit, so it is the limit that sets the
    // size of the answer.
    const BrandModel apple = brand(u"apple"_s);
    for (int i = 0; i < 12; ++i)
        model(apple, u"iPhone %1"_s.arg(i));
    const std::vector<ModelModel> found = testing::runTask(m_products->searchModels(u"IPH"_s));
    EXPECT_EQ(found.size(), std::size_t(ProductRepository::kSearchLimit));
    for (const ModelModel &model : found)
        EXPECT_TRUE(model.nameWithBrand.contains(u"iPhone"_s)) << model.nameWithBrand.toStdString();
}

TEST_F(ProductRepositoryOnStack, AnotherCompanysCatalogueIsNeitherReadNorWritten)
{
    const testing::TestTenant theirs = m_admin->createTenant(u"other-catalogue"_s);
    const auto theirClient = testing::signedInClient(m_stack, theirs.user.email, theirs.user.password);
    // The lambda refers to theirs, which is declared earlier and so outlives this repository.
    ProductRepository theirProducts(theirClient, [&theirs] { return std::optional(theirs.companyId); });
    const BrandModel theirBrand =
        testing::runTask(theirProducts.upsertBrand(BrandModel{.name = u"segreto"_s, .isActive = true}));
    const ModelModel theirModel = testing::runTask(theirProducts.upsertModel(
        ModelModel{.name = u"prototipo"_s, .brandId = theirBrand.id.value(), .isActive = true}));
    // Shares a word with the other company's model, so the search below has a row of the caller's
    // own to find.
    model(brand(u"mio"_s), u"prototipo mio"_s);

    EXPECT_TRUE(namesOf(testing::runTask(m_products->getBrands())) == QStringList{u"Mio"_s});
    EXPECT_FALSE(holds(testing::runTask(m_products->getModels()), theirModel.id));
    EXPECT_FALSE(holds(testing::runTask(m_products->searchModels(u"prototipo"_s)), theirModel.id));
    EXPECT_TRUE(testing::runTask(m_products->getModelsByBrand(theirBrand.id.value())).empty());

    EXPECT_EQ(failureOf(m_products->upsertModel(
                  ModelModel{.name = u"intruso"_s, .brandId = theirBrand.id.value(), .isActive = true})),
              u"Errore nel salvataggio del modello"_s);
    // What counts is not how this call ends but the next line: seen by its owner, the model is
    // still listed and therefore still active.
    testing::runTask(m_products->toggleActiveStatus(theirModel.id.value(), false));
    EXPECT_TRUE(holds(testing::runTask(theirProducts.getModels()), theirModel.id));
    // An upsert naming their brand's id is written into the caller's company or refused, never into theirs.
    (void)failureOf(m_products->upsertBrand(copyWith(theirBrand, &BrandModel::name, u"preso"_s)));
    EXPECT_EQ(namesOf(testing::runTask(theirProducts.getBrands())), QStringList{u"Segreto"_s});
}

TEST_F(ProductRepositoryOnStack, ASecondSignInInTheSameRunWorksOnTheNewCompanysBrands)
{
    brand(u"primo"_s);
    const testing::TestTenant second = m_admin->createTenant(u"second-catalogue"_s);
    signIn(second);

    // The same repository object now answers for the second company, where "primo" doesn't exist.
    EXPECT_TRUE(testing::runTask(m_products->getBrands()).empty());
    const BrandModel stored = brand(u"secondo"_s);
    EXPECT_EQ(stored.companyId, second.companyId);
    EXPECT_EQ(namesOf(testing::runTask(m_products->getBrands())), QStringList{u"Secondo"_s});
}

TEST_F(ProductRepositoryOnStack, FailuresShowTheirOwnSentence)
{
    EXPECT_EQ(failureOf(m_products->getModelsByBrand(u"non-un-id"_s)), u"Errore nel recupero dei modelli"_s);
    EXPECT_EQ(failureOf(m_products->upsertModel(ModelModel{.name = u"x"_s, .brandId = u"non-un-id"_s})),
              u"Errore nel salvataggio del modello"_s);
    EXPECT_EQ(failureOf(m_products->toggleActiveStatus(u"non-un-id"_s, false)),
              u"Errore durante la modifica dello stato"_s);
    // Changed only after the checks above, so that those fail on the id they pass and not on the
    // company.
    m_sessionCompany = u"non-un-id"_s;
    EXPECT_EQ(failureOf(m_products->getBrands()), u"Errore nel recupero dei Brand"_s);
    EXPECT_EQ(failureOf(m_products->upsertBrand(BrandModel{.name = u"x"_s})), u"Errore nel salvataggio del Brand"_s);
}

// The program-wide holder over the real repository.
TEST_F(ProductRepositoryOnStack, QuickCreationReusesABrandTypedInAnyCaseAndPutsTheModelFirst)
{
    const BrandModel apple = brand(u"apple"_s);
    // The cubit shares ownership of the repository, so it is moved out of the fixture and
    // m_products is null from here on.
    auto repository = std::shared_ptr<ProductRepository>(std::move(m_products));
    ProductsCubit cubit(repository, companyId());
    testing::runTask(cubit.loadModels());

    const auto reused = testing::runTask(cubit.quickCreateProduct(u"APPLE"_s, u"iphone 16"_s));
    ASSERT_TRUE(reused.has_value());
    EXPECT_EQ(reused->brandId, apple.id.value());
    EXPECT_EQ(reused->nameWithBrand, u"Apple iPhone 16"_s);
    EXPECT_EQ(cubit.state().models.front(), *reused);

    // Only letter case is overlooked, not spelling: "Aple" is one letter short of the stored brand
    // and becomes a new one.
    const auto fresh = testing::runTask(cubit.quickCreateProduct(u"Aple"_s, u"pixel"_s));
    ASSERT_TRUE(fresh.has_value());
    EXPECT_NE(fresh->brandId, apple.id.value());
    EXPECT_EQ(fresh->nameWithBrand, u"Aple Pixel"_s);
    // Two entries show that "APPLE" added no second brand. Apple comes first because the list runs
    // from Z to A and "p" sorts after "l".
    EXPECT_EQ(namesOf(testing::runTask(repository->getBrands())), (QStringList{u"Apple"_s, u"Aple"_s}));
}

// The brands read that a quick creation starts with refused by the backend: the holder shows the read's failure as
// its own load of the brands does, and the model is stored all the same, under the brand typed as the holder holds it,
// or under a new one.
TEST_F(ProductRepositoryOnStack, AQuickCreationWhoseBrandsReadIsRefusedGoesOnWithTheBrandsHeld)
{
    const BrandModel apple = brand(u"apple"_s);
    // Only the cubit's client goes through the relay. The fixture's repository keeps its direct
    // connection, so it can still read the brands at the end while the rule is in force.
    testing::LoopbackProxy relay(m_stack.baseUrl());
    ProductsCubit cubit(
        std::make_shared<ProductRepository>(
            testing::signedInClient(m_stack, m_mine.user.email, m_mine.user.password, relay.url()), companyId()),
        companyId());
    // Must run before the rule is set, as this is how the cubit comes to hold Apple.
    testing::runTask(cubit.loadBrands());
    ASSERT_EQ(namesOf(cubit.state().brands), QStringList{u"Apple"_s});
    relay.setRules([](const QString &method, const QString &path) {
        // Limited to GET, so that creating a brand on the same path still gets through; the
        // Fairphone case depends on it.
        const bool brandsRead = method == u"GET" && path.startsWith(u"/rest/v1/brands"_s);
        return testing::LoopbackProxy::Rule{.failWithStatus = brandsRead ? 503 : 0};
    });
    // Collects the state at every change, because the error status may be replaced by a later one
    // before the task ends.
    std::vector<ProductState> passed;
    QObject::connect(&cubit, &StateHolder::changed, &cubit, [&] { passed.push_back(cubit.state()); });

    const struct
    {
        QString typed;
        QString storedAs;
    } cases[] = {{u"APPLE"_s, u"Apple Pixel"_s}, {u"Fairphone"_s, u"Fairphone Pixel"_s}};
    for (const auto &[typed, storedAs] : cases) {
        SCOPED_TRACE(typed.toStdString());
        // Each case has to show its own failed read, not the one left by the case before.
        passed.clear();
        const auto created = testing::runTask(cubit.quickCreateProduct(typed, u"pixel"_s));
        ASSERT_TRUE(created.has_value()) << cubit.state().errorMessage.value_or(QString()).toStdString();
        EXPECT_EQ(created->nameWithBrand, storedAs);
        EXPECT_EQ(cubit.state().models.front(), *created);
        EXPECT_TRUE(std::any_of(passed.begin(), passed.end(), [](const ProductState &state) {
            return state.status == ProductStatus::error && state.errorMessage == u"Errore nel recupero dei Brand"_s;
        }));
        EXPECT_EQ(cubit.state().errorMessage, u"Errore nel recupero dei Brand"_s);
        // Holds after the Fairphone case too: the new brand is stored, but the cubit's list stays
        // as it was loaded.
        EXPECT_EQ(namesOf(cubit.state().brands), QStringList{u"Apple"_s}) << "the brands held before the read";
    }
    EXPECT_EQ(namesOf(testing::runTask(m_products->getBrands())), (QStringList{u"Fairphone"_s, u"Apple"_s}));
    // One model under Apple: the "APPLE" case landed on the existing brand, and the Fairphone
    // model did not.
    EXPECT_EQ(m_admin->select(u"models"_s, u"brand_id"_s, apple.id.value()).size(), 1);
}

} // namespace
} // namespace korvan

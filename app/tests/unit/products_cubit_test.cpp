/*
 * Drives a ProductsCubit against a fake catalogue and checks the states it publishes. Tests call a
 * method, run its task to the end and then read the cubit's state, the fake's record of calls and
 * saved rows, or the recorded sequence of states. Setting the fake's failure text makes later
 * calls fail, and its held searches let a test choose the order in which answers arrive.
 */
#include "features/master_data/products/blocs/products_cubit.h"

#include "fake_catalogue.h"
#include "holder_test_support.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::FakeCatalogue;

// Reads the name with the brand in front, so comparisons show both the brand and the order of the
// models.
QStringList namesOf(const std::vector<ModelModel> &models)
{
    QStringList names;
    for (const ModelModel &model : models)
        names.append(model.nameWithBrand);
    return names;
}

// Gives each test its own catalogue with two brands, one Samsung model and two Apple models.
class ProductsCubitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_catalogue->addBrand(u"b1"_s, u"Samsung"_s);
        m_catalogue->addBrand(u"b2"_s, u"Apple"_s);
        m_catalogue->addModel(u"m1"_s, u"b2"_s, u"iPhone 15"_s);
        m_catalogue->addModel(u"m2"_s, u"b2"_s, u"iPad Air"_s);
        m_catalogue->addModel(u"m3"_s, u"b1"_s, u"Galaxy S24"_s);
    }

    // Keeps a quick creation's answer where the test reads it.
    static QCoro::Task<> createInto(QCoro::Task<std::optional<ModelModel>> creating, std::optional<ModelModel> &created)
    {
        // Created is taken by reference, so the test's variable must live until the task has
        // ended.
        created = co_await std::move(creating);
    }
    static void run(QCoro::Task<> task) { testing::runToEnd(std::move(task)); }

    [[nodiscard]] const BrandModel &brand(std::size_t index) const { return m_catalogue->brands.at(index); }

    // Declared before the cubit, whose initializer uses it.
    std::shared_ptr<FakeCatalogue> m_catalogue = std::make_shared<FakeCatalogue>();
    std::optional<QString> m_company = u"c1"_s;
    // The company is read through a function, so a test can change m_company after the cubit
    // exists.
    ProductsCubit m_cubit{m_catalogue, [this] { return m_company; }};
};

// A load publishes two states, loading and then its result. A failure changes the status and the
// message, but leaves the brands and models already loaded.
TEST_F(ProductsCubitTest, LoadsShowLoadingThenTheirListsAndAFailureKeepsTheListsWithItsSentence)
{
    testing::StateRecorder recorder(m_cubit);
    run(m_cubit.loadBrands());
    ASSERT_EQ(recorder.states().size(), 2u);
    EXPECT_EQ(recorder.states()[0].status, ProductStatus::loading);
    EXPECT_EQ(m_cubit.state().status, ProductStatus::success);
    EXPECT_EQ(m_cubit.state().brands, m_catalogue->brands);
    run(m_cubit.loadModels());
    EXPECT_EQ(m_cubit.state().models.size(), 3u);

    m_catalogue->failure = u"Errore nel recupero dei Brand"_s;
    run(m_cubit.loadBrands());
    EXPECT_EQ(m_cubit.state().status, ProductStatus::error);
    EXPECT_EQ(m_cubit.state().errorMessage, u"Errore nel recupero dei Brand"_s);
    EXPECT_EQ(m_cubit.state().brands.size(), 2u);
    EXPECT_EQ(m_cubit.state().models.size(), 3u);

    // The failure stays in the state after later successes.
    m_catalogue->failure.reset();
    run(m_cubit.loadBrands());
    EXPECT_EQ(m_cubit.state().status, ProductStatus::success);
    EXPECT_EQ(m_cubit.state().errorMessage, u"Errore nel recupero dei Brand"_s);
}

// The loading state already names the new brand but still holds all three old models; they are
// replaced when the brand's own arrive.
TEST_F(ProductsCubitTest, SelectingABrandKeepsTheOldModelsWhileItsOwnLoad)
{
    run(m_cubit.loadModels());
    testing::StateRecorder recorder(m_cubit);
    run(m_cubit.selectBrand(brand(0)));
    ASSERT_EQ(recorder.states().size(), 2u);
    EXPECT_EQ(recorder.states()[0].status, ProductStatus::loading);
    EXPECT_EQ(recorder.states()[0].selectedBrand, brand(0));
    EXPECT_EQ(recorder.states()[0].models.size(), 3u);
    EXPECT_EQ(namesOf(m_cubit.state().models), QStringList{u"Samsung Galaxy S24"_s});
}

TEST_F(ProductsCubitTest, SavingABrandWritesItActiveInTheSessionCompanyThenReloadsAndSelectsIt)
{
    m_company = u"c9"_s;
    run(m_cubit.saveBrand(u" SAMSUNG "_s, u"b1"_s));
    // Saving is followed by a reload and a selection, so the test waits for the selected brand
    // before reading the results.
    ASSERT_TRUE(testing::settle([this] { return m_cubit.state().selectedBrand.has_value(); }));
    ASSERT_EQ(m_catalogue->savedBrands.size(), 1u);
    // The name is saved as typed, spaces and capitals included, and the company is the one in the
    // session at that moment.
    EXPECT_EQ(m_catalogue->savedBrands[0],
              (BrandModel{.id = u"b1"_s, .name = u" SAMSUNG "_s, .companyId = u"c9"_s, .isActive = true}));
    EXPECT_EQ(m_cubit.state().selectedBrand->id, u"b1"_s);
    EXPECT_TRUE(m_catalogue->calls.contains(u"getBrands"_s));
    EXPECT_TRUE(m_catalogue->calls.contains(u"getModelsByBrand b1"_s));
}

TEST_F(ProductsCubitTest, SavingAModelNeedsASelectedBrandAndSwitchingOneOffReloadsTheBrandsModels)
{
    run(m_cubit.saveModel(u"Galaxy"_s, std::nullopt));
    // Without a selected brand nothing reaches the catalogue, and the status does not move.
    EXPECT_TRUE(m_catalogue->calls.isEmpty());
    EXPECT_EQ(m_cubit.state().status, ProductStatus::initial);

    run(m_cubit.selectBrand(brand(1)));
    run(m_cubit.saveModel(u"   "_s, std::nullopt));
    ASSERT_EQ(m_catalogue->savedModels.size(), 1u);
    // A blank name is passed on unchanged, and the name with the brand is left empty in what is
    // saved.
    EXPECT_EQ(m_catalogue->savedModels[0],
              (ModelModel{.name = u"   "_s, .nameWithBrand = QString(), .brandId = u"b2"_s, .isActive = true}));
    EXPECT_EQ(m_cubit.state().models.size(), 3u);

    // The second argument is the current status, so true asks the catalogue for false. The reload
    // then leaves the model out.
    run(m_cubit.toggleStatus(u"m1"_s, true));
    EXPECT_TRUE(m_catalogue->calls.contains(u"toggleActiveStatus m1 false"_s));
    // The last name is the brand, one space and the three spaces saved as a name.
    EXPECT_EQ(namesOf(m_cubit.state().models), (QStringList{u"Apple iPad Air"_s, u"Apple    "_s}));

    m_catalogue->failure = u"Errore durante la modifica dello stato"_s;
    run(m_cubit.toggleStatus(u"m2"_s, true));
    EXPECT_EQ(m_cubit.state().status, ProductStatus::error);
    EXPECT_EQ(m_cubit.state().errorMessage, u"Errore durante la modifica dello stato"_s);
    EXPECT_EQ(m_cubit.state().models.size(), 2u);
}

TEST_F(ProductsCubitTest, AnAnswerToAnOlderSearchNeverReplacesANewerOne)
{
    // Searches now wait until the test resolves them by index, in the order they were asked.
    m_catalogue->holdSearches = true;
    auto first = m_cubit.searchModels(u"i"_s);
    auto second = m_cubit.searchModels(u"ip"_s);
    ASSERT_EQ(m_catalogue->searches.asked(), 2);
    // The newer search is answered first. The older answer comes afterwards with two models and
    // must be dropped, so one name remains.
    m_catalogue->searches.resolve(1, {m_catalogue->models[1]});
    testing::letAnswersArrive();
    m_catalogue->searches.resolve(0, {m_catalogue->models[0], m_catalogue->models[1]});
    testing::letAnswersArrive();
    EXPECT_EQ(namesOf(m_cubit.state().models), QStringList{u"Apple iPad Air"_s});
    EXPECT_EQ(m_cubit.state().status, ProductStatus::success);

    // Clearing the text empties the list at once; the search still on its way does not fill it again.
    auto third = m_cubit.searchModels(u"gal"_s);
    auto cleared = m_cubit.searchModels(QString());
    EXPECT_TRUE(m_cubit.state().models.empty());
    m_catalogue->searches.resolve(2, {m_catalogue->models[2]});
    testing::letAnswersArrive();
    EXPECT_TRUE(m_cubit.state().models.empty());
    // The count stays at 3: clearing the text asks the catalogue nothing.
    EXPECT_EQ(m_catalogue->searches.asked(), 3);
}

TEST_F(ProductsCubitTest, AFailedSearchKeepsTheListAndReportsTheError)
{
    run(m_cubit.loadModels());
    m_catalogue->failure = u"Errore durante la ricerca: rete assente"_s;
    run(m_cubit.searchModels(u"x"_s));
    EXPECT_EQ(m_cubit.state().status, ProductStatus::error);
    EXPECT_EQ(m_cubit.state().errorMessage, u"Errore durante la ricerca: rete assente"_s);
    EXPECT_EQ(m_cubit.state().models.size(), 3u);
}

// Without a selected brand a refresh loads the brands; with one it loads only that brand's models.
TEST_F(ProductsCubitTest, RefreshLoadsTheBrandsOrTheSelectedBrandsModels)
{
    testing::StateRecorder recorder(m_cubit);
    run(m_cubit.refreshCubit());
    EXPECT_EQ(m_catalogue->calls, QStringList{u"getBrands"_s});
    EXPECT_EQ(m_cubit.state().brands.size(), 2u);

    run(m_cubit.selectBrand(brand(1)));
    // Forgets the calls made by the selection, so the comparison below sees those of the refresh
    // alone.
    m_catalogue->calls.clear();
    run(m_cubit.refreshCubit());
    EXPECT_EQ(m_catalogue->calls, QStringList{u"getModelsByBrand b2"_s});
    EXPECT_EQ(m_cubit.state().models.size(), 2u);
}

// The match ignores case but not spaces or spelling: APPLE reuses b2, while Aple and "Apple " each
// create a brand.
TEST_F(ProductsCubitTest, QuickCreationFindsTheBrandInAnyCaseOrCreatesItAndHeadsTheList)
{
    run(m_cubit.loadModels());
    const struct
    {
        QString brand;
        std::optional<QString> reusedId;
    } cases[] = {{u"APPLE"_s, u"b2"_s}, {u"apple"_s, u"b2"_s}, {u"Aple"_s, std::nullopt}, {u"Apple "_s, std::nullopt}};
    for (const auto &[brandName, reusedId] : cases) {
        // Emptied for each case, because a reused brand is recognised by nothing having been
        // saved.
        m_catalogue->savedBrands.clear();
        std::optional<ModelModel> created;
        run(createInto(m_cubit.quickCreateProduct(brandName, u"Nuovo"_s), created));
        ASSERT_TRUE(created.has_value()) << brandName.toStdString();
        EXPECT_EQ(m_cubit.state().models.front(), *created);
        if (reusedId) {
            EXPECT_EQ(created->brandId, *reusedId) << brandName.toStdString();
            EXPECT_TRUE(m_catalogue->savedBrands.empty()) << brandName.toStdString();
        } else {
            ASSERT_EQ(m_catalogue->savedBrands.size(), 1u) << brandName.toStdString();
            EXPECT_EQ(m_catalogue->savedBrands[0],
                      (BrandModel{.name = brandName, .companyId = u"c1"_s, .isActive = true}));
            EXPECT_EQ(created->brandId, m_catalogue->brands.back().id);
        }
    }
    // A brand created on the spot is not added to the holder's list until the brands load again.
    EXPECT_EQ(m_cubit.state().brands.size(), 2u + 1u);
}

TEST_F(ProductsCubitTest, AFailedQuickCreationLeavesTheStatusAndGivesNothing)
{
    run(m_cubit.loadModels());
    const ProductState before = m_cubit.state();
    m_catalogue->failure = u"Errore nel salvataggio del modello"_s;
    // Starts with a value, so finding it empty afterwards shows that the failed creation really
    // answered with nothing.
    std::optional<ModelModel> created = ModelModel{};
    run(createInto(m_cubit.quickCreateProduct(u"apple"_s, u"x"_s), created));
    EXPECT_FALSE(created.has_value());
    // The catalogue's own sentence is kept behind a prefix that names the quick creation.
    EXPECT_EQ(m_cubit.state().errorMessage, u"Errore creazione rapida: Errore nel salvataggio del modello"_s);
    EXPECT_EQ(m_cubit.state().models, before.models);
}

// A refresh after the company changes must not go on with the brand selected before: the
// selection, its models and the old brands all go.
TEST_F(ProductsCubitTest, AnotherCompanyInTheSessionFindsAnEmptyCatalogue)
{
    run(m_cubit.selectBrand(brand(1)));
    run(m_cubit.loadBrands());
    m_company = u"c2"_s;
    m_catalogue->brands.clear();
    run(m_cubit.refreshCubit());
    EXPECT_FALSE(m_cubit.state().selectedBrand.has_value());
    EXPECT_TRUE(m_cubit.state().models.empty());
    EXPECT_TRUE(m_cubit.state().brands.empty());
}

} // namespace
} // namespace korvan

/*
 * Runs the catalogue's screens and dialogs as a user would, with clicks and keys, and checks both
 * what they show and what reaches the fake catalogue. A test acts on a widget, the cubit asks the
 * catalogue, and the new state comes back to the widgets later, so checks on an outcome first wait
 * for it with settle(). The fake catalogue is both the data source and the record of calls and
 * saves; its failure and hold switches have to be set before the action they are meant to affect.
 * The second fixture adds the model picker section on top of the same window, catalogue and cubit.
 */
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/picker_dialog.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/products/blocs/products_cubit.h"
#include "features/master_data/products/ui/brand_selector.h"
#include "features/master_data/products/ui/catalogue_name_dialog.h"
#include "features/master_data/products/ui/models_list.h"
#include "features/master_data/products/ui/products_screen.h"
#include "features/master_data/products/ui/quick_product_dialog.h"
#include "features/master_data/products/ui/round_action_button.h"
#include "features/master_data/products/ui/shared_model_section.h"

#include "fake_catalogue.h"
#include "holder_test_support.h"
#include "shown_icons.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::FakeCatalogue;

// Simulated keys go straight to the widget they are given, so the tests need the inner line edit,
// not the field around it. The result is null if the editor is ever something other than a
// QLineEdit.
QLineEdit *lineOf(KorvanTextField *field)
{
    return qobject_cast<QLineEdit *>(field->editor());
}

// The catalogue screens over a hand-kept catalogue, under the light theme.
class ProductsScreensTest : public ::testing::Test
{
protected:
    // The order matters: tests choose brands by index, so Samsung is 0 and Apple is 1, and rows
    // follow the order in which models are added. Samsung (b1) holds one model, Apple (b2) two.
    void SetUp() override
    {
        applyKorvanTheme(m_window, korvanLightTheme());
        m_window.resize(800, 600);
        m_catalogue->addBrand(u"b1"_s, u"Samsung"_s);
        m_catalogue->addBrand(u"b2"_s, u"Apple"_s);
        m_catalogue->addModel(u"m1"_s, u"b2"_s, u"iPhone 15"_s);
        m_catalogue->addModel(u"m2"_s, u"b2"_s, u"iPad Air"_s);
        m_catalogue->addModel(u"m3"_s, u"b1"_s, u"Galaxy S24"_s);
    }

    // The screen is a child of m_window, which deletes it; callers only borrow the pointer. It is
    // sized by hand because the window has no layout to do it.
    ProductsScreen *openScreen()
    {
        auto *screen = new ProductsScreen(
            m_cubit, [this] { ++m_backs; }, &m_window);
        screen->resize(m_window.size());
        m_window.show();
        // EXPECT and not ASSERT, as a fatal assertion returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(testing::settle([this] { return m_cubit->state().status == ProductStatus::success; }));
        return screen;
    }

    // Ends with the chosen brand's models loaded, so it suits only reads that succeed; a test of a
    // failing read emits the signal itself. A fatal failure here leaves this helper, not the
    // calling test.
    void chooseBrand(ProductsScreen &screen, int index)
    {
        QComboBox *box = screen.brandSelector()->brandBox();
        box->setCurrentIndex(index);
        // QComboBox emits activated only when a user makes the choice, not from setCurrentIndex,
        // so the signal is sent by hand.
        Q_EMIT box->activated(index);
        ASSERT_TRUE(testing::settle([this] { return m_cubit->state().status == ProductStatus::success; }));
    }

    // Finds a dialog the screen opened by itself, for which the test has no pointer, by looking
    // for a visible top-level widget of the wanted type. It works because the click that opens the
    // dialog returns while the dialog is still up. Null means none appeared in time, so callers
    // check before using it.
    template<typename Dialog>
    Dialog *openDialog()
    {
        Dialog *found = nullptr;
        testing::settle([&found] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<Dialog *>(widget); dialog && dialog->isVisible())
                    found = dialog;
            return found != nullptr;
        });
        return found;
    }

    // Reads the labels on screen, top to bottom, rather than the cubit's state, so a list that was
    // not redrawn is noticed. Each row must have an item widget holding a label named
    // modelRowTitle.
    QStringList rowTitles(ProductsScreen &screen)
    {
        QStringList titles;
        QListWidget *list = screen.modelsList()->list();
        for (int row = 0; row < list->count(); ++row)
            titles.append(list->itemWidget(list->item(row))->findChild<QLabel *>(u"modelRowTitle"_s)->text());
        return titles;
    }

    // Parent of the screens, sections and dialogs under test. Being declared first it is destroyed
    // last, after the fixture has dropped its own cubit and catalogue pointers.
    QWidget m_window;
    std::shared_ptr<FakeCatalogue> m_catalogue = std::make_shared<FakeCatalogue>();
    // Must stay below m_catalogue: members are initialised in the order of declaration, and this
    // one is built from it.
    std::shared_ptr<ProductsCubit> m_cubit =
        std::make_shared<ProductsCubit>(m_catalogue, [] { return std::optional<QString>(u"c1"_s); });
    // Counted rather than flagged, so that one click leading back twice would show.
    int m_backs = 0;
};

TEST_F(ProductsScreensTest, TheScreenAsksForABrandThenListsItsModelsAndLeadsBack)
{
    ProductsScreen *screen = openScreen();
    QComboBox *box = screen->brandSelector()->brandBox();
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), u"Samsung"_s);
    EXPECT_EQ(box->itemText(1), u"Apple"_s);
    // With no brand chosen there is nothing to list or rename: the hint takes the list's place and
    // the edit button is hidden.
    EXPECT_EQ(screen->modelsList()->shownPart()->objectName(), u"modelsHint"_s);
    EXPECT_FALSE(screen->brandSelector()->editButton()->isVisibleTo(screen));
    EXPECT_EQ(screen->brandSelector()->newButton()->toolTip(), u"Nuovo Brand"_s);

    chooseBrand(*screen, 1);
    EXPECT_EQ(screen->modelsList()->heading()->text(), u"Modelli di Apple"_s);
    // Index 1 is Apple, so its two models appear in the order they were added and Samsung's Galaxy
    // S24 is left out.
    EXPECT_EQ(rowTitles(*screen), (QStringList{u"iPhone 15"_s, u"iPad Air"_s}));
    EXPECT_TRUE(screen->brandSelector()->editButton()->isVisibleTo(screen));
    EXPECT_EQ(box->currentText(), u"Apple"_s);

    screen->backButton()->click();
    EXPECT_EQ(m_backs, 1);
}

TEST_F(ProductsScreensTest, TheBrandDialogIgnoresABlankNameAndSavesTheNameAsTyped)
{
    ProductsScreen *screen = openScreen();
    screen->brandSelector()->newButton()->click();
    auto *dialog = openDialog<CatalogueNameDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Nuovo Brand"_s);
    // Three blanks count as no name: the dialog stays open with the text untouched and nothing is
    // saved.
    QTest::keyClicks(lineOf(dialog->nameField()), u"   "_s);
    dialog->saveButton()->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->nameField()->text(), u"   "_s);
    EXPECT_TRUE(m_catalogue->savedBrands.empty());

    // The blank check does not alter what is saved: the outer spaces and capitals arrive as typed,
    // and the existing "Samsung" does not stop it. Return does the same as the save button.
    dialog->nameField()->setText(u" SAMSUNG "_s);
    QTest::keyClick(lineOf(dialog->nameField()), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(m_catalogue->savedBrands.size(), 1u);
    EXPECT_EQ(m_catalogue->savedBrands[0].name, u" SAMSUNG "_s);
    // A save without an id is a new brand; a rename carries the id of the brand it changes.
    EXPECT_FALSE(m_catalogue->savedBrands[0].id.has_value());
}

TEST_F(ProductsScreensTest, RenamingTheSelectedBrandStartsFromItsNameAndKeepsItsId)
{
    ProductsScreen *screen = openScreen();
    chooseBrand(*screen, 0);
    screen->brandSelector()->editButton()->click();
    auto *dialog = openDialog<CatalogueNameDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Modifica Brand"_s);
    EXPECT_EQ(dialog->nameField()->text(), u"Samsung"_s);
    dialog->nameField()->setText(u"Samsung Mobile"_s);
    dialog->saveButton()->click();
    // The dialog saves through the cubit, whose list changes only once the answer is in. The
    // renamed brand is still the first, so it kept its place.
    ASSERT_TRUE(testing::settle([this] { return m_cubit->state().brands.front().name == u"Samsung Mobile"_s; }));
    EXPECT_EQ(m_catalogue->savedBrands.back().id, u"b1"_s);
    // The selection survives the rename because the id is the same.
    EXPECT_EQ(m_cubit->state().selectedBrand->id, u"b1"_s);
}

TEST_F(ProductsScreensTest, TheModelDialogTakesANameOfBlanksButNotAnEmptyOne)
{
    ProductsScreen *screen = openScreen();
    chooseBrand(*screen, 1);
    screen->modelsList()->newButton()->click();
    auto *dialog = openDialog<CatalogueNameDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Nuovo Modello"_s);
    // The rule differs from the brand dialog's: only an empty text is refused here, while two
    // blanks are accepted and saved as they are.
    dialog->saveButton()->click();
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClicks(lineOf(dialog->nameField()), u"  "_s);
    dialog->saveButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(m_catalogue->savedModels.size(), 1u);
    EXPECT_EQ(m_catalogue->savedModels[0].name, u"  "_s);
    // The dialog asks only for a name; the brand is the one selected on the screen, Apple.
    EXPECT_EQ(m_catalogue->savedModels[0].brandId, u"b2"_s);
}

TEST_F(ProductsScreensTest, ARowIsEditedFromItsNameAndSwitchedOffOutOfTheList)
{
    ProductsScreen *screen = openScreen();
    chooseBrand(*screen, 1);
    QListWidget *list = screen->modelsList()->list();
    // Looks the row up again at each call, so no button pointer is kept across a redraw of the
    // list.
    const auto rowButton = [list](int row, const QString &name) {
        return list->itemWidget(list->item(row))->findChild<QToolButton *>(name);
    };
    rowButton(1, u"editModelButton"_s)->click();
    auto *dialog = openDialog<CatalogueNameDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Modifica Modello"_s);
    EXPECT_EQ(dialog->nameField()->text(), u"iPad Air"_s);
    dialog->cancelButton()->click();
    EXPECT_TRUE(m_catalogue->savedModels.empty());

    // Row 0 is the iPhone 15, m1. Once switched off it leaves the list, and the iPad Air is the
    // only row left.
    rowButton(0, u"modelVisibilityButton"_s)->click();
    ASSERT_TRUE(testing::settle([&] { return rowTitles(*screen) == QStringList{u"iPad Air"_s}; }));
    EXPECT_TRUE(m_catalogue->calls.contains(u"toggleActiveStatus m1 false"_s));
}

// A failed read of the brand's models keeps its list; that of another brand shows none of the brand before.
TEST_F(ProductsScreensTest, AFailureShowsItsSentenceAndKeepsTheBrandsOwnList)
{
    ProductsScreen *screen = openScreen();
    chooseBrand(*screen, 1);
    // Set after the first read has succeeded, so that there is a list to keep when the next one
    // fails.
    m_catalogue->failure = u"Errore nel recupero dei modelli"_s;
    QComboBox *box = screen->brandSelector()->brandBox();
    // Choosing the same brand again reads its models again. chooseBrand() cannot serve here, as it
    // waits for a success.
    Q_EMIT box->activated(1);
    ASSERT_TRUE(testing::settle([this] { return m_cubit->state().status == ProductStatus::error; }));
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->text(), u"Errore nel recupero dei modelli"_s);
    EXPECT_EQ(rowTitles(*screen), (QStringList{u"iPhone 15"_s, u"iPad Air"_s}));

    Q_EMIT box->activated(0);
    // The status is already error from the read before and would prove nothing, so the wait is for
    // the recorded call to the other brand.
    ASSERT_TRUE(testing::settle([this] { return m_catalogue->calls.contains(u"getModelsByBrand b1"_s); }));
    EXPECT_EQ(screen->modelsList()->heading()->text(), u"Modelli di Samsung"_s);
    // The heading already names Samsung, so Apple's rows kept under it would be taken for
    // Samsung's models.
    EXPECT_TRUE(rowTitles(*screen).isEmpty()) << rowTitles(*screen).join(u", "_s).toStdString();
}

// ---- The quick product dialog -------------------------------------------------------------------

TEST_F(ProductsScreensTest, TheQuickDialogSuggestsBrandsHoldingTheTextAndCreatesWithTrimmedNames)
{
    QuickProductDialog dialog(m_catalogue->brands, m_cubit, &m_window);
    dialog.show();
    QCompleter *suggestions = dialog.brandSuggestions();
    // Matching is by any part of the name and ignores case: "SUNG" finds Samsung, "a" finds both
    // brands in catalogue order, "z" finds none.
    const std::vector<std::pair<QString, QStringList>> cases{
        {u"SUNG"_s, {u"Samsung"_s}}, {u"a"_s, {u"Samsung"_s, u"Apple"_s}}, {u"z"_s, {}}};
    for (const auto &[typed, expected] : cases) {
        suggestions->setCompletionPrefix(typed);
        QStringList shown;
        for (int row = 0; row < suggestions->completionModel()->rowCount(); ++row)
            shown.append(suggestions->completionModel()->index(row, 0).data().toString());
        EXPECT_EQ(shown, expected) << typed.toStdString();
    }

    // Trimmed and compared without regard to case, " apple " is the existing Apple, which is why
    // the model below ends up under b2 and not under a new brand.
    QTest::keyClicks(lineOf(dialog.brandField()), u" apple "_s);
    dialog.createButton()->click();
    // A brand alone is not enough: without a model name the dialog stays open and saves nothing.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(m_catalogue->savedModels.empty());
    QTest::keyClicks(lineOf(dialog.modelField()), u" iPhone 16 "_s);
    QTest::keyClick(lineOf(dialog.modelField()), Qt::Key_Return);
    ASSERT_TRUE(testing::settle([&dialog] { return !dialog.isVisible(); }));
    ASSERT_TRUE(dialog.createdModel().has_value());
    EXPECT_EQ(dialog.createdModel()->brandId, u"b2"_s);
    EXPECT_EQ(m_catalogue->savedModels.back().name, u"iPhone 16"_s);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ProductsScreensTest, WhileACreationRunsCreaIsBusyAndTakesNoSecondClick)
{
    QuickProductDialog dialog(m_catalogue->brands, m_cubit, &m_window);
    dialog.show();
    dialog.brandField()->setText(u"Apple"_s);
    dialog.modelField()->setText(u"iPhone 17"_s);
    // The save is left unanswered, which keeps the dialog in its busy state long enough to be
    // looked at.
    m_catalogue->holdModelSaves = true;
    dialog.createButton()->click();
    ASSERT_TRUE(testing::settle([this] { return m_catalogue->modelSaves.asked() == 1; }));
    EXPECT_TRUE(dialog.isCreating());
    EXPECT_FALSE(dialog.createButton()->isEnabled());
    EXPECT_TRUE(dialog.createButton()->text().isEmpty());
    // A disabled button does not stop Return in a field, so the dialog itself has to refuse a
    // second creation.
    QTest::keyClick(lineOf(dialog.modelField()), Qt::Key_Return);
    // Gives a wrongly started second save the time to reach the catalogue; counting at once could
    // miss it.
    testing::letAnswersArrive();
    EXPECT_EQ(m_catalogue->modelSaves.asked(), 1);
    EXPECT_TRUE(dialog.isVisible());

    // Answers the first save asked for, index 0, with an id of the test's choosing to recognise in
    // the result.
    m_catalogue->modelSaves.resolve(
        0,
        ModelModel{.id = u"m7"_s, .name = u"iPhone 17"_s, .nameWithBrand = u"Apple iPhone 17"_s, .brandId = u"b2"_s});
    ASSERT_TRUE(testing::settle([&dialog] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.createdModel()->id, u"m7"_s);
    EXPECT_EQ(dialog.createButton()->text(), u"Crea"_s);
}

TEST_F(ProductsScreensTest, AFailedQuickCreationClosesTheDialogWithNothing)
{
    QuickProductDialog dialog(m_catalogue->brands, m_cubit, &m_window);
    dialog.show();
    dialog.brandField()->setText(u"Nuova"_s);
    dialog.modelField()->setText(u"X"_s);
    // The dialog does not stay open for another try: it closes as rejected, and the catalogue's
    // sentence is left in the cubit's state behind the prefix "Errore creazione rapida: ".
    m_catalogue->failure = u"Errore nel salvataggio del Brand"_s;
    dialog.createButton()->click();
    ASSERT_TRUE(testing::settle([&dialog] { return !dialog.isVisible(); }));
    EXPECT_FALSE(dialog.createdModel().has_value());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(m_cubit->state().errorMessage, u"Errore creazione rapida: Errore nel salvataggio del Brand"_s);
}

// ---- The model picker section -------------------------------------------------------------------

struct Reported
{
    // Filled by position from the callback's arguments; both fields are strings, so swapping them
    // would still compile.
    QString id;
    QString name;
};

class ModelSectionTest : public ProductsScreensTest
{
protected:
    // Builds the tile as a child of m_window, which owns it, and records each pick it reports in
    // m_reported.
    SharedModelSection *section(std::optional<QString> id = std::nullopt, std::optional<QString> name = std::nullopt)
    {
        auto *built = new SharedModelSection({.selectedModelId = std::move(id),
                                              .selectedModelName = std::move(name),
                                              .label = u"Dispositivo"_s,
                                              .onModelSelected =
                                                  [this](const QString &modelId, const QString &modelName) {
                                                      m_reported.push_back({modelId, modelName});
                                                  }},
                                             m_cubit, &m_window);
        // Shown after the tile is built: a window shows the children it has at that moment, while
        // one added to a visible window stays hidden until shown itself.
        m_window.show();
        return built;
    }

    // Takes the texts from the sheet's items in the order shown, without going through the view.
    QStringList shownTexts(PickerDialog &sheet)
    {
        QStringList texts;
        for (const PickerItem &item : sheet.shownItems())
            texts.append(item.text);
        return texts;
    }

    // One entry for each report, so its size reveals a pick reported twice as well as one not
    // reported.
    std::vector<Reported> m_reported;
};

TEST_F(ModelSectionTest, TheTileSaysWhatIsChosen)
{
    // The name wins when there is one; an id alone gives the general sentence, and an empty string
    // counts as absent. So m1 with an empty name reads "Modello selezionato", while two empty
    // strings read as nothing chosen. Bold marks a choice.
    const struct
    {
        std::optional<QString> id, name;
        QString subtitle;
        bool bold;
    } cases[] = {
        {u"m1"_s, std::nullopt, u"Modello selezionato"_s, true},
        {u"m1"_s, u""_s, u"Modello selezionato"_s, true},
        {std::nullopt, u"Apple iPhone 15"_s, u"Apple iPhone 15"_s, true},
        {u"m1"_s, u"Apple iPhone 15"_s, u"Apple iPhone 15"_s, true},
        {std::nullopt, std::nullopt, u"Nessun modello selezionato"_s, false},
        {u""_s, u""_s, u"Nessun modello selezionato"_s, false},
    };
    for (const auto &[id, name, subtitle, bold] : cases) {
        SharedModelSection *tile = section(id, name);
        EXPECT_EQ(tile->subtitleLabel()->text(), subtitle);
        EXPECT_EQ(tile->subtitleLabel()->font().bold(), bold) << subtitle.toStdString();
        EXPECT_EQ(tile->findChild<QLabel *>(u"modelSectionTitle"_s)->text(), u"Dispositivo"_s);
        delete tile;
    }
}

TEST_F(ModelSectionTest, TheSheetOpensOnTheHoldersModelsSearchesAtEveryKeyAndReportsThePick)
{
    // Loaded to the end first, so the sheet has its rows as soon as it opens.
    testing::runToEnd(m_cubit->loadModels());
    SharedModelSection *tile = section();
    QTest::mouseClick(tile, Qt::LeftButton);
    PickerDialog *sheet = tile->sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(shownTexts(*sheet), (QStringList{u"Apple iPhone 15"_s, u"Apple iPad Air"_s, u"Samsung Galaxy S24"_s}));
    EXPECT_EQ(sheet->searchField()->placeholderText(), u"Cerca modello (es. iPhone 15...)"_s);

    QTest::keyClicks(sheet->searchField(), u"gal"_s);
    // Three keys make three searches, checked without waiting: each is asked for during its own
    // key press, with no delay to gather them.
    EXPECT_EQ(m_catalogue->calls.filter(u"searchModels"_s),
              (QStringList{u"searchModels g"_s, u"searchModels ga"_s, u"searchModels gal"_s}));
    ASSERT_TRUE(testing::settle([&] { return shownTexts(*sheet) == QStringList{u"Samsung Galaxy S24"_s}; }));
    // Row 0 of the filtered list is the Galaxy, m3, whereas unfiltered it would be the iPhone; the
    // id reported therefore has to come from the rows now shown.
    Q_EMIT sheet->list()->clicked(sheet->list()->model()->index(0, 0));
    ASSERT_EQ(m_reported.size(), 1u);
    EXPECT_EQ(m_reported[0].id, u"m3"_s);
    EXPECT_EQ(m_reported[0].name, u"Samsung Galaxy S24"_s);
    // Closing may delete the sheet or only hide it; either counts as closed.
    EXPECT_TRUE(testing::settle([&tile] { return tile->sheet() == nullptr || !tile->sheet()->isVisible(); }));
}

// The text goes to the search as typed, the list says nothing while it waits, and its rows read in bold. The
// filled creation button draws its plus in the colour of its words.
TEST_F(ModelSectionTest, TheSheetSearchesTheTextAsTypedInBoldRowsWithoutALoadingText)
{
    testing::runToEnd(m_cubit->loadModels());
    SharedModelSection *tile = section();
    PickerDialog *sheet = tile->openSheet();
    EXPECT_EQ(testing::iconOf(sheet->searchField()), KorvanIcon::search);
    EXPECT_EQ(testing::iconOf(sheet->findChild<QToolButton *>(u"dialogClose"_s)), KorvanIcon::close);
    EXPECT_EQ(testing::iconOf(sheet->actionButton()), KorvanIcon::add);
    // Icons cannot be compared by colour directly, so both are drawn at 24 and compared as images.
    EXPECT_EQ(sheet->actionButton()->icon().pixmap(24).toImage(),
              korvanIcon(KorvanIcon::add, buttonTextColour(KorvanThemeContext::of(sheet->actionButton())))
                  .pixmap(24)
                  .toImage());
    ASSERT_TRUE(testing::settle([&] { return !shownTexts(*sheet).isEmpty(); }));
    EXPECT_TRUE(sheet->list()->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());

    QTest::keyClicks(sheet->searchField(), u" zz"_s);
    ASSERT_TRUE(testing::settle([&] { return shownTexts(*sheet).isEmpty(); }));
    // Holds the next search open, as an empty list with its answer pending is the moment when a
    // loading text would appear.
    m_catalogue->holdSearches = true;
    QTest::keyClick(sheet->searchField(), Qt::Key_Space);
    // Two spaces follow searchModels: the record's own separator and the one typed first. The last
    // one typed is kept too.
    EXPECT_EQ(m_catalogue->calls.filter(u"searchModels"_s).last(), u"searchModels  zz "_s);
    EXPECT_FALSE(sheet->statusLabel()->isVisibleTo(sheet)) << sheet->statusLabel()->text().toStdString();
}

TEST_F(ModelSectionTest, ASheetOpenedBeforeTheModelsArrivedShowsThemOnceLoaded)
{
    SharedModelSection *tile = section();
    PickerDialog *sheet = tile->openSheet();
    EXPECT_TRUE(shownTexts(*sheet).isEmpty());
    // The open sheet follows the cubit's state: the three models appear in it without a search
    // being asked for.
    testing::runToEnd(m_cubit->loadModels());
    ASSERT_TRUE(testing::settle([&] { return shownTexts(*sheet).size() == 3; }));
    EXPECT_TRUE(m_catalogue->calls.filter(u"searchModels"_s).isEmpty());
}

TEST_F(ModelSectionTest, ClosingTheSheetOrClearingItsTextReportsNothing)
{
    testing::runToEnd(m_cubit->loadModels());
    SharedModelSection *tile = section(u"m1"_s, u"Apple iPhone 15"_s);
    PickerDialog *sheet = tile->openSheet();
    QTest::keyClicks(sheet->searchField(), u"i"_s);
    sheet->searchField()->clear();
    // Clearing the text empties the list; it does not bring back the models loaded at the start.
    ASSERT_TRUE(testing::settle([this] { return m_cubit->state().models.empty(); }));
    EXPECT_TRUE(shownTexts(*sheet).isEmpty());
    EXPECT_FALSE(sheet->statusLabel()->isVisibleTo(sheet));
    QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(m_reported.empty());
}

// The sheet's header row: its title and, at its end, a close button that closes it reporting nothing; under
// the search field, the full-width add button with its icon, above the list.
TEST_F(ModelSectionTest, TheSheetsCloseButtonClosesItReportingNothing)
{
    testing::runToEnd(m_cubit->loadModels());
    SharedModelSection *tile = section(u"m1"_s, u"Apple iPhone 15"_s);
    // Guarded because the sheet may be deleted when it closes; the pointer then turns null and the
    // wait below can test it.
    const QPointer<PickerDialog> sheet = tile->openSheet();
    // Lets the pending layout run, or the geometries below would not be the final ones.
    QApplication::processEvents();
    const auto *title = sheet->findChild<QLabel *>(u"dialogTitle"_s);
    auto *close = sheet->findChild<QToolButton *>(u"dialogClose"_s);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(title->text(), u"Seleziona Modello"_s);
    EXPECT_TRUE(close->isVisible());
    // geometry() is relative to the parent, so these comparisons hold only while the widgets share
    // one. right() is the last pixel inside: a title 100 wide from x 0 ends at 99.
    EXPECT_GE(close->geometry().left(), title->geometry().right());
    EXPECT_LT(close->geometry().top(), title->geometry().bottom());
    EXPECT_LT(close->geometry().bottom(), sheet->searchField()->geometry().top());
    EXPECT_GE(sheet->actionButton()->height(), 48);
    EXPECT_FALSE(sheet->actionButton()->icon().isNull());
    EXPECT_LT(sheet->actionButton()->geometry().bottom(), sheet->list()->geometry().top());

    close->click();
    ASSERT_TRUE(testing::settle([&sheet] { return !sheet || !sheet->isVisible(); }));
    EXPECT_TRUE(m_reported.empty());
}

TEST_F(ModelSectionTest, AModelWithoutItsBrandAndModelNameIsReportedByItsOwnName)
{
    // Added last and before the load, so it is row 3, after the three from SetUp. It has no
    // nameWithBrand, and the report falls back to its plain name.
    m_catalogue->models.push_back(ModelModel{.id = u"m9"_s, .name = u"Senza Marca"_s, .brandId = u"b1"_s});
    testing::runToEnd(m_cubit->loadModels());
    SharedModelSection *tile = section();
    PickerDialog *sheet = tile->openSheet();
    Q_EMIT sheet->list()->clicked(sheet->list()->model()->index(3, 0));
    ASSERT_EQ(m_reported.size(), 1u);
    EXPECT_EQ(m_reported[0].id, u"m9"_s);
    EXPECT_EQ(m_reported[0].name, u"Senza Marca"_s);
}

TEST_F(ModelSectionTest, QuickCreationReportsTheNewModelAndClosesBothWhileACancelKeepsTheSheet)
{
    testing::runToEnd(m_cubit->loadBrands());
    SharedModelSection *tile = section();
    PickerDialog *sheet = tile->openSheet();
    QTest::keyClicks(sheet->searchField(), u"pix"_s);
    sheet->actionButton()->click();
    QuickProductDialog *quick = tile->quickDialog();
    ASSERT_NE(quick, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // Cancelling goes back one step only: the sheet stays open with its search text, and nothing
    // is reported.
    quick->cancelButton()->click();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->searchField()->text(), u"pix"_s);
    EXPECT_TRUE(m_reported.empty());

    // Waits for the first dialog to be gone, so that the pointer taken next is surely that of the
    // second one.
    ASSERT_TRUE(testing::settle([&tile] { return tile->quickDialog() == nullptr; }));
    sheet->actionButton()->click();
    quick = tile->quickDialog();
    ASSERT_NE(quick, nullptr);
    // Neither name is in the catalogue, so the brand is new as well; the report joins the two as
    // typed, in small letters.
    quick->brandField()->setText(u"google"_s);
    quick->modelField()->setText(u"pixel 9"_s);
    quick->createButton()->click();
    ASSERT_TRUE(testing::settle([this] { return !m_reported.empty(); }));
    ASSERT_EQ(m_reported.size(), 1u);
    EXPECT_EQ(m_reported[0].name, u"google pixel 9"_s);
    // The catalogue picks the id, so the test asks only that there is one and, below, that it
    // belongs to the model now first in the cubit's list.
    EXPECT_FALSE(m_reported[0].id.isEmpty());
    EXPECT_TRUE(testing::settle([&tile] { return tile->sheet() == nullptr || !tile->sheet()->isVisible(); }));
    EXPECT_EQ(m_cubit->state().models.front().id, m_reported[0].id);
}

} // namespace
} // namespace korvan

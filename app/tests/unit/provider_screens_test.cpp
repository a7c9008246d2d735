/*
 * Runs the provider list and form screens as real widgets in a shown window, with the real holders
 * behind them and a fake repository that answers when the test says so. Clicks and typed keys
 * travel through the screen to the holder and on to the fake; results are read back from the
 * widgets, the holder's state and the recorded requests. A test has to call its fixture's open
 * helper first, because the screen pointer is null until then. Widgets are looked up by object
 * name, so renaming one in a screen breaks the lookups here.
 */
#include "core/theme/korvan_theme.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/providers/blocs/provider_form_cubit.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/providers/ui/color_swatch.h"
#include "features/master_data/providers/ui/provider_form_screen.h"
#include "features/master_data/providers/ui/provider_list_screen.h"
#include "features/master_data/providers/ui/provider_location_dialog.h"

#include "core/data/app_exception.h"

#include "fake_provider_repository.h"
#include "holder_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::FakeProviderRepository;
using testing::provider;
using testing::providerLocation;
using testing::settle;

// Searches all descendants of the parent. A missing widget is logged by name as a non-fatal
// failure and null comes back, so callers must ask for widgets that exist.
template<typename W>
W *child(const QWidget &parent, const QString &name)
{
    W *found = parent.findChild<W *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

QString snackText(const QWidget &screen)
{
    const SnackBar *bar = SnackBar::current(&screen);
    return bar ? bar->text() : QString();
}

// ---- The provider list ---------------------------------------------------------------------------

class ProviderListScreenTest : public ::testing::Test
{
protected:
    void SetUp() override { applyKorvanTheme(m_window, korvanLightTheme()); }

    // Builds the screen inside the window, which owns it as its parent and deletes it. The
    // callbacks capture the fixture and read m_store when called, so a test can switch the current
    // store while the screen is open.
    ProviderListScreen &open(std::optional<QString> store = u"s1"_s)
    {
        m_store = std::move(store);
        m_screen = new ProviderListScreen(
            m_cubit, [this] { return m_store; }, [this](std::optional<ProviderModel> p) { m_opened.push_back(p); },
            &m_window);
        m_window.resize(1000, 700);
        // Nothing lays the screen out inside the window, so it needs a size of its own.
        m_screen->resize(1000, 700);
        // isVisible() is true only while the ancestors are shown too, so the visibility checks
        // depend on this.
        m_window.show();
        return *m_screen;
    }

    // The index counts the test's store requests from 0, reloads included. The wait ends on any
    // status but loading.
    void answerStore(int index, std::vector<ProviderModel> providers)
    {
        m_repository->byStore.resolve(index, std::move(providers));
        ASSERT_TRUE(settle([this] { return m_cubit->state().status != ListStatus::loading; }));
    }

    [[nodiscard]] QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < m_screen->rows().rowCount(); ++row)
            names.append(m_screen->rows().record(row).name);
        return names;
    }

    [[nodiscard]] QString message() const { return child<QLabel>(*m_screen, u"providerListMessage"_s)->text(); }
    [[nodiscard]] bool messageShown() const { return child<QLabel>(*m_screen, u"providerListMessage"_s)->isVisible(); }

    // click() runs directly connected slots before it returns, and does nothing on a disabled
    // button.
    void click(const QString &name) { child<QPushButton>(*m_screen, name)->click(); }

    QWidget m_window;
    std::shared_ptr<FakeProviderRepository> m_repository = std::make_shared<FakeProviderRepository>();
    std::shared_ptr<ProviderListCubit> m_cubit = std::make_shared<ProviderListCubit>(m_repository);
    // The store the screen is told is current; empty means none.
    std::optional<QString> m_store;
    // One entry for each time the screen asks to open a form; an empty entry stands for a new
    // provider.
    std::vector<std::optional<ProviderModel>> m_opened;
    ProviderListScreen *m_screen = nullptr;
};

TEST_F(ProviderListScreenTest, ShowsTheCurrentStoresProvidersAndFiltersThemByOneRoleAtATime)
{
    open();
    EXPECT_EQ(m_repository->storesAsked, QStringList{u"s1"_s});
    EXPECT_EQ(child<PageAppBar>(*m_screen, u"pageAppBar"_s)->title(), u"Gestione Fornitori"_s);
    answerStore(0, {provider("p1", "Tim", {ProviderRole::mobile, ProviderRole::landline}),
                    provider("p2", "Enel", {ProviderRole::energy}),
                    provider("p3", "Riparo", {ProviderRole::repairCenter})});
    EXPECT_EQ(shownNames(), (QStringList{u"Tim"_s, u"Enel"_s, u"Riparo"_s}));
    EXPECT_TRUE(m_screen->list()->isVisible());

    struct Step
    {
        QString chip;
        std::optional<ProviderRole> chosen;
        QStringList shown;
    };
    // The steps build on each other. Choosing mobile after energy replaces the filter, the second
    // click on mobile clears it, and telepass matches none of the three providers, which leaves an
    // empty list and its message.
    const std::vector<Step> steps{
        {u"providerRoleFilter_energy"_s, ProviderRole::energy, {u"Enel"_s}},
        {u"providerRoleFilter_mobile"_s, ProviderRole::mobile, {u"Tim"_s}},
        {u"providerRoleFilter_mobile"_s, std::nullopt, {u"Tim"_s, u"Enel"_s, u"Riparo"_s}}, // un-choosing clears
        {u"providerRoleFilter_telepass"_s, ProviderRole::telepass, {}},
        {u"providerRoleFilterAll"_s, std::nullopt, {u"Tim"_s, u"Enel"_s, u"Riparo"_s}},
    };
    for (const Step &step : steps) {
        click(step.chip);
        EXPECT_EQ(m_screen->chosenRole(), step.chosen) << step.chip.toStdString();
        EXPECT_EQ(shownNames(), step.shown) << step.chip.toStdString();
        EXPECT_EQ(child<QPushButton>(*m_screen, u"providerRoleFilterAll"_s)->isChecked(), !step.chosen);
        if (step.shown.isEmpty()) {
            EXPECT_TRUE(messageShown());
            EXPECT_EQ(message(), u"Nessun fornitore trovato."_s);
        }
    }
}

TEST_F(ProviderListScreenTest, AFailedLoadSaysSoAndAScreenWithoutAStoreAsksNothing)
{
    open();
    m_repository->byStore.fail(0, std::make_exception_ptr(AppException(u"rete assente"_s)));
    ASSERT_TRUE(settle([this] { return m_cubit->state().status == ListStatus::error; }));
    EXPECT_TRUE(messageShown());
    EXPECT_EQ(message(), u"Errore: Exception: rete assente"_s);

    // Shares the holder with the first screen. Its store callback returns nothing, so the request
    // count must stay at the 1 that open() caused.
    auto *second = new ProviderListScreen(
        m_cubit, [] { return std::optional<QString>(); }, {}, &m_window);
    EXPECT_EQ(m_repository->byStore.asked(), 1);
    delete second;
}

TEST_F(ProviderListScreenTest, ARowOpensItsProviderAndTheListIsReadAgainOnComingBack)
{
    open();
    answerStore(0, {provider("p1", "Tim", {ProviderRole::mobile})});
    const QModelIndex first = m_screen->rows().index(0, 0);
    // The view takes mouse events on its viewport, and visualRect gives coordinates in that
    // viewport, so the click has to go there and not to the list itself.
    QTest::mouseClick(m_screen->list()->viewport(), Qt::LeftButton, {}, m_screen->list()->visualRect(first).center());
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened.front()->id, u"p1"_s);
    // The store changes while the form is open; on coming back the screen reads it anew and asks
    // for s2.
    m_store = u"s2"_s;
    m_screen->cameBack();
    EXPECT_EQ(m_repository->storesAsked.last(), u"s2"_s);
    answerStore(1, {});

    // A new provider comes back to the store that was current when the button was pressed.
    click(u"newProviderButton"_s);
    ASSERT_EQ(m_opened.size(), 2u);
    EXPECT_EQ(m_opened.back(), std::nullopt);
    // The button was pressed under s2, so this later switch to s3 must not change which store is
    // read.
    m_store = u"s3"_s;
    m_screen->cameBack();
    EXPECT_EQ(m_repository->storesAsked.last(), u"s2"_s);
}

TEST_F(ProviderListScreenTest, TheRoleChipsWrapOnAWideScreenAndScrollInOneRowOnANarrowOne)
{
    open();
    auto *scroll = child<QScrollArea>(*m_screen, u"providerRoleScroll"_s);
    EXPECT_FALSE(scroll->isVisible());
    // At 600 the chips go into the scroll area, at 1000 and 1200 they are out of it, so the switch
    // lies between 600 and 1000. A visible widget gets its resize event during resize(), hence no
    // wait.
    m_screen->resize(600, 700);
    EXPECT_TRUE(scroll->isVisible());
    EXPECT_EQ(scroll->height(), 60);
    EXPECT_EQ(child<QPushButton>(*m_screen, u"providerRoleFilter_energy"_s)->parentWidget(), scroll->widget());
    m_screen->resize(1200, 700);
    EXPECT_FALSE(scroll->isVisible());
    click(u"providerRoleFilter_energy"_s);
    EXPECT_EQ(m_screen->chosenRole(), ProviderRole::energy);
}

// ---- The provider form ---------------------------------------------------------------------------

class ProviderFormScreenTest : public ::testing::Test
{
protected:
    void SetUp() override { applyKorvanTheme(m_window, korvanLightTheme()); }

    // Brings the form up and through its load: stores first, then the links for a provider with an
    // id, then a wait for the initial status. It checks with EXPECT because ASSERT returns without
    // a value and so can't be used in a function that returns a reference.
    ProviderFormScreen &open(std::optional<ProviderModel> given, std::vector<StoreChoice> stores,
                             QStringList links = {})
    {
        m_screen = new ProviderFormScreen(
            m_cubit, given, u"company-1"_s, [this] { ++m_closed; }, &m_window);
        m_window.resize(900, 800);
        m_screen->resize(900, 800);
        m_window.show();
        EXPECT_TRUE(settle([this] { return m_repository->stores.asked() == 1; }));
        m_repository->stores.resolve(0, std::move(stores));
        if (given && given->id) {
            EXPECT_TRUE(settle([this] { return m_repository->links.asked() == 1; }));
            m_repository->links.resolve(0, std::move(links));
        }
        EXPECT_TRUE(settle([this] { return m_cubit->state().status == ProviderFormStatus::initial; }));
        return *m_screen;
    }

    KorvanTextField *field(const QString &name) const { return child<KorvanTextField>(*m_screen, name); }

    // Replaces the whole text. It goes in as key events, so the editor's own input rules apply as
    // for a user; an empty text just clears the field.
    void type(const QString &name, const QString &text) const
    {
        auto *line = qobject_cast<QLineEdit *>(field(name)->editor());
        line->clear();
        QTest::keyClicks(line, text);
    }

    // Collects every picked swatch and not the first found, so a second one left picked by mistake
    // would fail the comparison.
    [[nodiscard]] QStringList pickedSwatches() const
    {
        QStringList picked;
        for (const ColorSwatch *swatch : m_screen->findChildren<ColorSwatch *>())
            if (swatch->isPicked())
                picked.append(swatch->hex());
        return picked;
    }

    QWidget m_window;
    std::shared_ptr<FakeProviderRepository> m_repository = std::make_shared<FakeProviderRepository>();
    std::shared_ptr<ProviderFormCubit> m_cubit = std::make_shared<ProviderFormCubit>(m_repository, u"company-1"_s);
    ProviderFormScreen *m_screen = nullptr;
    // Counts the close callbacks, so the tests can tell one close from two.
    int m_closed = 0;
};

TEST_F(ProviderFormScreenTest, ANewProviderIsWrittenFromEveryBlockAndTheFormClosesOnItsOwnSave)
{
    open(std::nullopt, {StoreChoice{u"s1"_s, u"Centro"_s}, StoreChoice{u"s2"_s, u"Nord"_s}});
    EXPECT_EQ(m_screen->appBar()->title(), u"Nuovo Fornitore"_s);
    EXPECT_EQ(pickedSwatches(), QStringList{u"#607D8B"_s}); // shown, though no colour is stored
    // With two stores to choose from none is preselected, unlike the case of a single store.
    EXPECT_FALSE(child<QCheckBox>(*m_screen, u"providerStoreSwitch_s1"_s)->isChecked());

    type(u"providerNameField"_s, u"  Tim Store  "_s);
    type(u"providerVatField"_s, u"IT01234567890"_s);
    type(u"providerPecField"_s, u"tim@pec.it "_s);
    child<ColorSwatch>(*m_screen, u"providerSwatch_E60000"_s)->click();
    EXPECT_EQ(pickedSwatches(), QStringList{u"#E60000"_s});
    child<QPushButton>(*m_screen, u"providerRoleChip_mobile"_s)->click();
    child<QPushButton>(*m_screen, u"providerRoleChip_landline"_s)->click();
    child<QCheckBox>(*m_screen, u"providerStoreSwitch_s2"_s)->click();
    EXPECT_TRUE(child<QCheckBox>(*m_screen, u"providerStoreSwitch_s2"_s)->isChecked());
    // The text fields reach the holder only with "Salva".
    EXPECT_EQ(m_cubit->state().provider.name, QString());

    child<QPushButton>(*m_screen, u"providerSaveButton"_s)->click();
    // The click has already reached the repository here, so the save can be checked while its
    // answer is open; the form must not have closed yet.
    ASSERT_EQ(m_repository->saves.size(), 1u);
    const auto &sent = m_repository->saves.front();
    EXPECT_EQ(sent.provider.name, u"Tim Store"_s);
    EXPECT_EQ(sent.provider.vatNumber, u"IT01234567890"_s);
    EXPECT_EQ(sent.provider.emailPec, u"tim@pec.it"_s);
    EXPECT_EQ(sent.provider.colorHex, u"#E60000"_s);
    EXPECT_EQ(sent.provider.roles, (QList<ProviderRole>{ProviderRole::mobile, ProviderRole::landline}));
    EXPECT_EQ(sent.storeIds, QStringList{u"s2"_s});
    EXPECT_EQ(m_closed, 0);

    ProviderModel stored = sent.provider;
    stored.id = u"p1"_s;
    stored.locations = QList<ProviderLocationModel>{};
    m_repository->saved.resolve(0, stored);
    ASSERT_TRUE(settle([this] { return m_closed == 1; }));
    EXPECT_EQ(snackText(*m_screen), u"Fornitore salvato con successo!"_s);
}

TEST_F(ProviderFormScreenTest, BadInputShowsItsItalianMessageAndAFailedSaveKeepsEverythingTyped)
{
    ProviderModel given = provider("p1", "Tim", {ProviderRole::mobile});
    given.colorHex = u"#0047bb"_s;
    open(given, {StoreChoice{u"s1"_s, u"Centro"_s}}, {u"s1"_s});
    EXPECT_EQ(m_screen->appBar()->title(), u"Modifica Fornitore"_s);
    EXPECT_EQ(field(u"providerNameField"_s)->text(), u"Tim"_s);
    EXPECT_EQ(pickedSwatches(), QStringList{u"#0047BB"_s}); // matched without regard to case
    EXPECT_TRUE(child<QPushButton>(*m_screen, u"providerRoleChip_mobile"_s)->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*m_screen, u"providerStoreSwitch_s1"_s)->isChecked());

    type(u"providerNameField"_s, QString());
    type(u"providerSdiField"_s, u"ABC1234"_s);
    // The required name is empty, so the field's check stops the save before the repository. The
    // code typed in the other field must survive the refusal.
    child<QPushButton>(*m_screen, u"providerSaveButton"_s)->click();
    EXPECT_EQ(field(u"providerNameField"_s)->errorText(), u"Campo obbligatorio"_s);
    EXPECT_TRUE(m_repository->saves.empty());
    EXPECT_EQ(field(u"providerSdiField"_s)->text(), u"ABC1234"_s);

    // Blanks pass the field and are refused by the form's own rule, in the red bar.
    type(u"providerNameField"_s, u"   "_s);
    child<QPushButton>(*m_screen, u"providerSaveButton"_s)->click();
    // The three blanks satisfy the field, which clears its old error; the holder then refuses the
    // name.
    EXPECT_FALSE(field(u"providerNameField"_s)->errorText().has_value());
    ASSERT_TRUE(settle([this] { return snackText(*m_screen) == u"Il nome è obbligatorio"_s; }));
    EXPECT_TRUE(m_repository->saves.empty());

    type(u"providerNameField"_s, u"Tim Italia"_s);
    child<QPushButton>(*m_screen, u"providerSaveButton"_s)->click();
    ASSERT_EQ(m_repository->saves.size(), 1u);
    // Number 0, because neither refused attempt reached the repository.
    m_repository->saved.fail(0, std::make_exception_ptr(AppException(u"negozio di un'altra azienda"_s)));
    ASSERT_TRUE(settle([this] { return m_cubit->state().status == ProviderFormStatus::failure; }));
    EXPECT_EQ(snackText(*m_screen), u"Errore di salvataggio: Exception: negozio di un'altra azienda"_s);
    EXPECT_EQ(m_closed, 0);
    EXPECT_EQ(field(u"providerNameField"_s)->text(), u"Tim Italia"_s);
    EXPECT_EQ(field(u"providerSdiField"_s)->text(), u"ABC1234"_s);
}

TEST_F(ProviderFormScreenTest, LocationsAreAddedEditedMarkedAndRemovedInTheFormOnly)
{
    ProviderModel given = provider("p1", "Tim");
    given.locations = QList{providerLocation("Sede", true, "l1")};
    open(given, {});
    EXPECT_NE(m_screen->findChild<QLabel *>(u"providerNoStores"_s), nullptr);

    // A required field left empty keeps the dialog open with its message; the province takes two capitals.
    ProviderLocationDialog *dialog = m_screen->openLocationDialog(std::nullopt);
    EXPECT_EQ(dialog->windowTitle(), u"Aggiungi Sede/Laboratorio"_s);
    const auto dialogField = [dialog](const char *name) {
        return qobject_cast<QLineEdit *>(dialog->findChild<KorvanTextField *>(QString::fromLatin1(name))->editor());
    };
    QTest::keyClicks(dialogField("locationNameField"), u" Laboratorio Sud "_s);
    // Three letters in lower case are typed; the field must turn them to capitals and drop the
    // third, which leaves MI.
    QTest::keyClicks(dialogField("locationProvinceField"), u"mil"_s);
    // Address, city and postcode are still empty, so confirming must not close the dialog.
    dialog->confirmButton()->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<KorvanTextField *>(u"locationAddressField"_s)->errorText(), u"Obbligatorio"_s);
    EXPECT_EQ(dialogField("locationProvinceField")->text(), u"MI"_s);
    QTest::keyClicks(dialogField("locationAddressField"), u"Via Po 3"_s);
    QTest::keyClicks(dialogField("locationCityField"), u"Torino"_s);
    QTest::keyClicks(dialogField("locationZipField"), u"10100"_s);
    // The new location takes the mark, so Sede at index 0 loses it although nobody edited it.
    dialog->mainSwitch()->setChecked(true);
    dialog->confirmButton()->click();
    ASSERT_TRUE(settle([this] { return m_cubit->state().localLocations.size() == 2; }));
    const ProviderLocationModel added = m_cubit->state().localLocations.at(1);
    EXPECT_EQ(added.name, u"Laboratorio Sud"_s);
    EXPECT_EQ(added.province, u"MI"_s);
    EXPECT_EQ(added.id, std::nullopt);
    EXPECT_TRUE(added.isMain);
    EXPECT_FALSE(m_cubit->state().localLocations.at(0).isMain);
    // The state can change before the rows are rebuilt, so the second row is waited for.
    ASSERT_TRUE(settle([this] { return m_screen->findChild<QWidget *>(u"providerLocationRow_1"_s) != nullptr; }));

    // The star of the first row takes the mark back; its delete button takes it out at once, unasked.
    auto *firstRow = m_screen->findChild<QWidget *>(u"providerLocationRow_0"_s);
    firstRow->findChild<QToolButton *>(u"providerLocationStar"_s)->click();
    EXPECT_TRUE(m_cubit->state().localLocations.at(0).isMain);
    // The change of marks can rebuild the rows, so the row is looked up again and not reused
    // through the old pointer.
    firstRow = m_screen->findChild<QWidget *>(u"providerLocationRow_0"_s);
    EXPECT_EQ(firstRow->findChild<QToolButton *>(u"providerLocationStar"_s)->toolTip(), u"Sede predefinita"_s);
    firstRow->findChild<QToolButton *>(u"providerLocationDelete"_s)->click();
    EXPECT_EQ(m_cubit->state().localLocations.size(), 1);
    // Sede held the mark again, so removing it passes the mark to the remaining location, which
    // has moved from index 1 to 0.
    EXPECT_TRUE(m_cubit->state().localLocations.at(0).isMain);
    EXPECT_TRUE(m_repository->saves.empty()); // nothing written before "Salva"

    // Editing keeps the location's id.
    ProviderLocationDialog *edit = m_screen->openLocationDialog(0);
    // Index 0 now means the location added above, and an index in place of nullopt opens the
    // dialog for editing.
    EXPECT_EQ(edit->windowTitle(), u"Modifica Sede"_s);
    EXPECT_EQ(qobject_cast<QLineEdit *>(edit->findChild<KorvanTextField *>(u"locationNameField"_s)->editor())->text(),
              u"Laboratorio Sud"_s);
    edit->cancelButton()->click();
    EXPECT_EQ(edit->result(), std::nullopt);
}

} // namespace
} // namespace korvan

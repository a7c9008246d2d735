/*
 * Drives the sheet that edits one operation line, and the section that shows the lines as tiles,
 * through their widgets, and compares what is shown with the cubits behind them. The fixture loads
 * a mobile and a landline provider from a fake repository and gives them to the section with a
 * list cubit and a fixed clock. A test opens the sheet through the section, clicks or types, and
 * reads the draft from the sheet's own cubit. Confirming writes the draft to the shared list
 * cubit, while rejecting leaves that list without it. Provider answers arrive later, so a load
 * must be resolved and settled before its result is checked.
 */
#include "edge_contrast.h"
#include "fake_provider_repository.h"
#include "holder_test_support.h"
#include "shown_icons.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/time/manual_clock.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/operations/blocs/operation_details_list_cubit.h"
#include "features/operations/ui/operation_detail_sheet.h"
#include "features/operations/ui/operation_details_section.h"
#include "features/operations/ui/quantity_stepper.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::letAnswersArrive;
using testing::settle;

// The name repeats the id, so a text found on a row or tile can be compared directly with the
// provider's id.
ProviderModel provider(const QString &id, QList<ProviderRole> roles)
{
    ProviderModel p;
    p.id = id;
    p.name = id;
    p.roles = std::move(roles);
    return p;
}

// The section is the last member and so is destroyed first, before the cubits and the clock it was
// given.
class OperationLineSheetTest : public ::testing::Test
{
protected:
    // This load is call 0 of the fake repository, so the first load a test starts itself is
    // answered as call 1.
    void SetUp() override
    {
        (void)providers->loadProviders(u"s1"_s);
        repository->byStore.resolve(
            0, {provider(u"TIM"_s, {ProviderRole::mobile}), provider(u"Fastweb"_s, {ProviderRole::landline})});
        // A new line takes its provider from this list, so both must have arrived before a sheet
        // opens; the tests then expect TIM, the only mobile one, as the first choice.
        settle([&] { return providers->state().providers.size() == 2; });
    }

    // No default provider is named here, which leaves the choice for a new line to the roles and
    // order of the loaded providers.
    OperationLineServices services()
    {
        return {.providers = providers, .defaultProviderId = [] { return std::optional<QString>(); }, .clock = clock};
    }

    // Without an index the sheet starts a new line; with one it edits the line at that position.
    // The section is replaced on each call, so sheets and tiles taken from an earlier section must
    // not be used afterwards.
    OperationDetailSheet *openSheet(std::optional<int> index = std::nullopt)
    {
        section = std::make_unique<OperationDetailsSection>(lines, services());
        section->show();
        return section->openDetailSheet(index);
    }

    std::shared_ptr<testing::FakeProviderRepository> repository = std::make_shared<testing::FakeProviderRepository>();
    std::shared_ptr<ProviderListCubit> providers = std::make_shared<ProviderListCubit>(repository);
    // The date is the last day of a 31-day month, so that adding months runs into shorter ones:
    // six months on would be 31 February.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 8, 31), QTime(10, 0)));
    std::shared_ptr<OperationDetailsListCubit> lines = std::make_shared<OperationDetailsListCubit>();
    std::unique_ptr<OperationDetailsSection> section;
};

// Walks one sheet through several types in turn and reads its visible captions after each click,
// so a block left over from the type before is caught as well.
TEST_F(OperationLineSheetTest, EachTypeShowsItsOwnBlocks)
{
    // Captions in shown must be visible and those in hidden must not be; a caption in neither list
    // is not checked for that type.
    struct Case
    {
        OperationType type;
        QStringList shown;
        QStringList hidden;
    };
    const QString expiry = u"Imposta durata rapida (mesi):"_s;
    const QString units = u"Valore / Quantità"_s;
    const std::vector<Case> cases{
        {OperationType::al, {}, {expiry, units, u"Dettaglio Fornitura"_s}},
        {OperationType::energy, {u"Dettaglio Fornitura"_s, u"Offerta scelta"_s, expiry}, {units}},
        {OperationType::entertainment,
         {u"Categoria Contenuto / Piattaforma"_s, u"Specifica Piattaforma / Offerta (opzionale)"_s, units, expiry},
         {u"Offerta scelta"_s}},
        {OperationType::unica, {units}, {expiry}},
        {OperationType::ricontatto,
         {u"Tipo di Fornitura / Servizio da Ricontattare"_s, u"Gestore Attuale / Note Offerta"_s, expiry},
         {units}},
        {OperationType::altro, {u"Specifica il servizio (es. Monopattino)"_s, expiry}, {units}},
    };
    OperationDetailSheet *sheet = openSheet();
    // A new line starts as a mobile one, so the landline provider Fastweb is passed over even
    // before a type is clicked.
    EXPECT_EQ(sheet->cubit().state().detail.providerId, u"TIM"_s);
    for (const Case &c : cases) {
        // The captions are read after the click, because it is the change of type that decides
        // which blocks are visible.
        sheet->typeChip(c.type)->click();
        const QStringList captions = sheet->visibleCaptions();
        for (const QString &caption : c.shown)
            EXPECT_TRUE(captions.contains(caption))
                << operationTypeLabel(c.type).toStdString() << ": " << caption.toStdString();
        for (const QString &caption : c.hidden)
            EXPECT_FALSE(captions.contains(caption))
                << operationTypeLabel(c.type).toStdString() << ": " << caption.toStdString();
    }
    sheet->reject();
}

// Energy and ricontatto share the description and the sub-type of the draft. Switching between
// them must therefore show the text already typed and keep the sub-type, although one offers it in
// a combo box and the other as chips.
TEST_F(OperationLineSheetTest, TextTypedUnderOneTypeStaysForTheNextThatUsesTheField)
{
    OperationDetailSheet *sheet = openSheet();
    sheet->typeChip(OperationType::energy)->click();
    // Choosing energy fills in Luce by itself; nothing has been picked in the combo box yet.
    EXPECT_EQ(sheet->energySupply()->currentText(), u"Luce"_s);
    QTest::keyClicks(sheet->descriptionField(), u"Enel Flex"_s);
    sheet->typeChip(OperationType::ricontatto)->click();
    EXPECT_EQ(sheet->descriptionField()->text(), u"Enel Flex"_s);
    EXPECT_EQ(sheet->cubit().state().detail.description, u"Enel Flex"_s);
    // Luce came from the energy type and is kept, since changing to ricontatto does not reset the
    // sub-type.
    EXPECT_EQ(sheet->cubit().state().detail.subType, u"Luce"_s);

    // Searches the sheet's current chips by their text on each call, so no chip pointer is kept
    // from one click to the next. It yields null when no chip has the text.
    const auto chipNamed = [sheet](const QString &text) -> QPushButton * {
        for (QPushButton *chip : sheet->subTypeChips())
            if (chip->text() == text)
                return chip;
        return nullptr;
    };
    chipNamed(u"Telefonia"_s)->click();
    EXPECT_EQ(sheet->cubit().state().detail.subType, u"Telefonia"_s);
    EXPECT_TRUE(chipNamed(u"Telefonia"_s)->isChecked());
    chipNamed(u"Telefonia"_s)->click();
    // The cleared choice compares equal to an empty string, and the chip has to lose its check
    // mark along with it.
    EXPECT_EQ(sheet->cubit().state().detail.subType, QString()) << "a second tap takes the choice away";
    EXPECT_FALSE(chipNamed(u"Telefonia"_s)->isChecked());
    sheet->reject();
    // The draft lives in the sheet's cubit until it is confirmed, so rejecting leaves the
    // section's list as empty as it was.
    EXPECT_TRUE(lines->state().details.isEmpty()) << "closing the sheet drops its line";
}

// Six months after 31 August 2025 would be 31 February 2026. February has 28 days that year, so
// the three days left over carry into March and give 3 March.
TEST_F(OperationLineSheetTest, QuickExpiryCarriesOverTheMonthsEnd)
{
    OperationDetailSheet *sheet = openSheet();
    sheet->typeChip(OperationType::energy)->click();
    EXPECT_EQ(sheet->expiryLabel()->text(), OperationDetailSheet::kNoExpiry);
    // The chip at index 1 is the six-month one, which the next check confirms by its text.
    sheet->quickMonthChips().at(1)->click();
    EXPECT_EQ(sheet->quickMonthChips().at(1)->text(), u"6 m"_s);
    // The label puts the day first and pads neither number with a zero.
    EXPECT_EQ(sheet->expiryLabel()->text(), u"3/3/2026"_s);
    // The stored expiry is midnight of the day, although the clock stands at 10:00.
    EXPECT_EQ(sheet->cubit().state().detail.expirationDate, QDateTime(QDate(2026, 3, 3), QTime(0, 0)));
    sheet->reject();
}

// The picker takes its dates from the injected clock: today is the earliest, a year from today is
// selected, and 3650 days from today is the latest. That last limit is ten times 365 days, so with
// the leap days of 2028 and 2032 it falls on 29 August 2035 rather than on the 31st.
TEST_F(OperationLineSheetTest, TheDatePickerOpensAYearAheadWithinTenYears)
{
    OperationDetailSheet *sheet = openSheet();
    sheet->typeChip(OperationType::fin)->click();
    QDialog *picker = sheet->openDatePicker();
    auto *calendar = picker->findChild<QCalendarWidget *>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 8, 31));
    EXPECT_EQ(calendar->minimumDate(), QDate(2025, 8, 31));
    EXPECT_EQ(calendar->maximumDate(), QDate(2025, 8, 31).addDays(3650));
    // The date chosen differs from the preselected one, so the label checked below can only match
    // if the choice was taken over.
    calendar->setSelectedDate(QDate(2027, 1, 2));
    // OK is found by its text among the picker's buttons; the selected date reaches the sheet only
    // through that click.
    for (QPushButton *button : picker->findChildren<QPushButton *>())
        if (button->text() == u"OK"_s)
            button->click();
    // Day and month are told apart here: 2/1 stands for 2 January.
    EXPECT_EQ(sheet->expiryLabel()->text(), u"2/1/2027"_s);
    sheet->reject();
}

// The two loaded providers serve mobile and landline. Energy therefore finds nobody and shows the
// message, while nip finds only Fastweb, and picking its row changes both the draft and the
// sheet's provider row.
TEST_F(OperationLineSheetTest, TheProviderPickerListsOnlyWhoServesTheType)
{
    OperationDetailSheet *sheet = openSheet();
    sheet->typeChip(OperationType::energy)->click();
    QDialog *picker = sheet->openProviderPicker();
    // Asserted rather than expected, because the next check reads the text through the same
    // lookup.
    ASSERT_NE(picker->findChild<QLabel *>(u"providerPickerEmpty"_s), nullptr);
    EXPECT_EQ(picker->findChild<QLabel *>(u"providerPickerEmpty"_s)->text(),
              OperationDetailSheet::kNoCompatibleProvider);
    // This picker was filled for energy, so it is closed before the type changes and a new one is
    // opened for nip.
    picker->reject();

    sheet->typeChip(OperationType::nip)->click();
    picker = sheet->openProviderPicker();
    QList<QPushButton *> rows;
    // Rows are told from the picker's other buttons by the dynamic property providerId; a button
    // without it returns an invalid variant.
    for (QPushButton *row : picker->findChildren<QPushButton *>())
        if (row->property("providerId").isValid())
            rows.append(row);
    // Stops the test on any other count, because rows.first() below needs a list that is not
    // empty.
    ASSERT_EQ(rows.size(), 1);
    // The building in the colour of the button's words, the name in bold and the roles under it in the regular
    // weight.
    const QImage building =
        korvanIconPixmap(KorvanIcon::business, 24, buttonTextColour(KorvanThemeContext::of(rows.first()))).toImage();
    // One matching label is enough. It must carry the business glyph and also match pixel for
    // pixel, which is what proves its size and colour.
    bool buildingShown = false;
    for (const QLabel *label : rows.first()->findChildren<QLabel *>())
        buildingShown |= testing::iconOf(label) == KorvanIcon::business && label->pixmap().toImage() == building;
    EXPECT_TRUE(buildingShown);
    QStringList bold;
    QStringList regular;
    // Labels without text, such as the one that holds the icon, are left out; the others are
    // sorted by weight.
    for (const QLabel *label : rows.first()->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            (label->font().bold() ? bold : regular).append(label->text());
    EXPECT_EQ(bold, QStringList{u"Fastweb"_s});
    // One regular text must remain, the line with the roles; on failure the texts found are
    // printed.
    EXPECT_EQ(regular.size(), 1) << regular.join(u" | "_s).toStdString();
    rows.first()->click();
    EXPECT_EQ(sheet->cubit().state().detail.providerId, u"Fastweb"_s);
    EXPECT_EQ(sheet->providerRow()->findChild<QLabel *>()->text(), u"Fastweb"_s);
    sheet->reject();
}

// The picker opened while the store's providers are still loading shows a spinner, then the rows once they come.
TEST_F(OperationLineSheetTest, TheProviderPickerFollowsTheProvidersAsTheyLoad)
{
    // The sheet opens with the first store's providers in place, and only then does the load for
    // another store begin.
    OperationDetailSheet *sheet = openSheet();
    (void)providers->loadProviders(u"s2"_s);
    // The loading state has to be there as soon as the load is started, without waiting; otherwise
    // the picker would open on a finished list.
    ASSERT_EQ(providers->state().status, ListStatus::loading);
    QDialog *picker = sheet->openProviderPicker();
    // Lists the provider ids of the visible rows. Visibility is asked relative to the picker, so
    // the result does not depend on whether the picker itself is on screen.
    const auto rows = [&picker] {
        QStringList ids;
        for (QPushButton *row : picker->findChildren<QPushButton *>())
            if (row->property("providerId").isValid() && row->isVisibleTo(picker))
                ids.append(row->property("providerId").toString());
        return ids;
    };
    // A missing spinner and a hidden one both count as not loading.
    const auto loadingShown = [&picker] {
        QWidget *loading = picker->findChild<QWidget *>(u"providerPickerLoading"_s);
        return loading && loading->isVisibleTo(picker);
    };
    EXPECT_TRUE(loadingShown());
    EXPECT_TRUE(rows().isEmpty());
    // While the answer is pending, having no rows must not be reported as having no compatible
    // provider.
    EXPECT_EQ(picker->findChild<QLabel *>(u"providerPickerEmpty"_s), nullptr);

    // Call 1 is the load started in this test; call 0 was answered in SetUp.
    repository->byStore.resolve(1, {provider(u"Iliad"_s, {ProviderRole::mobile})});
    // Waits for any end of the loading, a failure included; the row check below tells whether the
    // providers really came.
    settle([&] { return providers->state().status != ListStatus::loading; });
    EXPECT_FALSE(loadingShown());
    // The picker that was already open has to fill itself, and only with the new store's provider:
    // TIM served the same type but is gone.
    EXPECT_EQ(rows(), QStringList{u"Iliad"_s});
    for (QPushButton *row : picker->findChildren<QPushButton *>())
        if (row->property("providerId").toString() == u"Iliad"_s) {
            row->click();
            // Leaves the loop at the click, so that no other button from the list is touched once
            // the choice has been made.
            break;
        }
    EXPECT_EQ(sheet->cubit().state().detail.providerId, u"Iliad"_s);
    sheet->reject();
}

// The sub-type chips of a type lead with the glyph of their kind; the sheet and its provider picker close from
// their headers.
TEST_F(OperationLineSheetTest, SubTypeChipsShowTheirKindsGlyphAndThePickersCloseFromTheirHeaders)
{
    // An empty icon means that the chip must show no glyph. The type belongs to the key because a
    // text such as Altro occurs under more than one type.
    const struct
    {
        OperationType type;
        QString chip;
        std::optional<KorvanIcon> icon;
    } cases[] = {
        {OperationType::entertainment, u"Calcio"_s, KorvanIcon::football},
        {OperationType::entertainment, u"Cinema & TV"_s, KorvanIcon::movie},
        {OperationType::entertainment, u"Musica"_s, KorvanIcon::musicNote},
        {OperationType::entertainment, u"Altro"_s, std::nullopt},
        {OperationType::ricontatto, u"Luce"_s, KorvanIcon::bolt},
        {OperationType::ricontatto, u"Gas"_s, KorvanIcon::flame},
        {OperationType::ricontatto, u"Luce e Gas"_s, std::nullopt},
        {OperationType::ricontatto, u"Telefonia"_s, KorvanIcon::phone},
        {OperationType::ricontatto, u"Altro"_s, std::nullopt},
    };
    OperationDetailSheet *sheet = openSheet();
    for (const auto &[type, text, icon] : cases) {
        sheet->typeChip(type)->click();
        QPushButton *shown = nullptr;
        // Compares the chipText property instead of the button's text, since Qt reads an ampersand
        // in a button text as a shortcut mark, which matters for Cinema & TV.
        for (QPushButton *chip : sheet->subTypeChips())
            if (chip->property("chipText").toString() == text)
                shown = chip;
        ASSERT_NE(shown, nullptr) << text.toStdString();
        // Both sides may be empty, so a glyph on a chip that should have none fails just like a
        // wrong glyph.
        EXPECT_EQ(testing::iconOf(shown), icon) << operationTypeLabel(type).toStdString() << ": " << text.toStdString();
    }

    QDialog *picker = sheet->openProviderPicker();
    auto *pickerClose = picker->findChild<QToolButton *>(u"dialogClose"_s);
    ASSERT_NE(pickerClose, nullptr);
    EXPECT_EQ(testing::iconOf(pickerClose), KorvanIcon::close);
    // The guarded pointer turns null if closing deletes the dialog, so the wait below can handle a
    // deleted picker as well as a hidden one.
    const QPointer<QDialog> pickerShown = picker;
    pickerClose->click();
    EXPECT_TRUE(settle([&] { return !pickerShown || !pickerShown->isVisible(); }));
    EXPECT_TRUE(sheet->isVisible()) << "the picker closes alone";

    sheet->typeChip(OperationType::fin)->click();
    // Both headers call their button dialogClose, so the search starts from the sheet here and
    // started from the picker above.
    auto *sheetClose = sheet->findChild<QToolButton *>(u"dialogClose"_s);
    ASSERT_NE(sheetClose, nullptr);
    EXPECT_EQ(testing::iconOf(sheetClose), KorvanIcon::close);
    sheetClose->click();
    // Gives queued work a chance to run, so a line added late would still be seen by the check.
    letAnswersArrive();
    EXPECT_TRUE(lines->state().details.isEmpty()) << "the header's close drops the sheet's line";
}

// In either theme an unchosen chip and the provider row stand out from the sheet by their outlines.
TEST_F(OperationLineSheetTest, UnchosenChipsAndTheProviderRowAreOutlinedInEitherTheme)
{
    // Each pass builds its own section, so the sheet of the second pass is created under the
    // second theme and not restyled from the first.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        section = std::make_unique<OperationDetailsSection>(lines, services());
        // The theme is applied before the section is shown and before it opens the sheet, which is
        // then photographed in these colours.
        applyKorvanTheme(*section, dark ? korvanDarkTheme() : korvanLightTheme());
        section->show();
        OperationDetailSheet *sheet = section->openDetailSheet(std::nullopt);
        // Choosing al makes certain that the mnp chip, the one measured below, is unchosen.
        sheet->typeChip(OperationType::al)->click();
        // Lets pending layout and paint events run before the sheet is grabbed.
        QCoreApplication::processEvents();
        const QImage picture = sheet->grab().toImage();
        // The cast gives both entries the same pointer type, which the braced list needs in order
        // to be iterated.
        for (const QWidget *outlined : {static_cast<QWidget *>(sheet->typeChip(OperationType::mnp)),
                                        sheet->findChild<QWidget *>(u"lineProviderRow"_s)}) {
            ASSERT_NE(outlined, nullptr);
            // The picture covers the whole sheet, so the widget's rectangle is translated into the
            // sheet's coordinates first.
            const QRect box(outlined->mapTo(sheet, QPoint(0, 0)), outlined->size());
            EXPECT_GE(testing::edgeContrast(picture, box), 3.0) << outlined->objectName().toStdString();
        }
        sheet->reject();
    }
}

// A tile leads with the glyph its sub-type names, the type's own icon otherwise, the wrench without a type.
TEST_F(OperationLineSheetTest, ATileLeadsWithTheGlyphItsLineNames)
{
    // An empty icon means that no named glyph is expected and the type's own picture has to stand
    // in. GAS and calcio show that the letters' case does not matter. Musica yields no glyph on a
    // tile, although its chip in the sheet has one.
    const struct
    {
        std::optional<OperationType> type;
        QString subType;
        std::optional<KorvanIcon> icon;
    } cases[] = {
        {std::nullopt, {}, KorvanIcon::build},
        {OperationType::energy, u"Luce"_s, KorvanIcon::bolt},
        {OperationType::energy, u"GAS"_s, KorvanIcon::flame},
        {OperationType::energy, u"Luce e Gas"_s, std::nullopt},
        {OperationType::entertainment, u"calcio"_s, KorvanIcon::football},
        {OperationType::entertainment, u"Musica"_s, std::nullopt},
    };
    // The lines are added straight to the list cubit before the section exists, so the section has
    // to build its tiles from the state it finds.
    for (const auto &[type, subType, icon] : cases) {
        OperationDetailModel line;
        line.type = type;
        line.subType = subType;
        lines->addOperationDetail(line);
    }
    section = std::make_unique<OperationDetailsSection>(lines, services());
    section->show();
    // Equal sizes are required because the loop uses the tile's position as the index into cases.
    ASSERT_EQ(section->tiles().size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < section->tiles().size(); ++i) {
        auto *mark = section->tiles()[i]->findChild<QLabel *>(u"detailIcon"_s);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(testing::iconOf(mark), cases[i].icon) << cases[i].subType.toStdString();
        EXPECT_FALSE(mark->pixmap().isNull()) << "the type's own icon where no glyph is named";
    }
}

// Checks the two optional rows of a tile, each made of an icon label followed by a text label.
TEST_F(OperationLineSheetTest, ATileShowsTheModelAndTheExpiryWithTheirIcons)
{
    OperationDetailModel line;
    line.type = OperationType::fin;
    ModelModel model;
    model.id = u"m1"_s;
    model.name = u"Galaxy S24"_s;
    // The two names differ on purpose: the tile must show Galaxy S24, the name without the brand.
    model.nameWithBrand = u"Samsung Galaxy S24"_s;
    line.model = model;
    line.expirationDate = QDateTime(QDate(2026, 9, 3), QTime(0, 0));
    lines->addOperationDetail(line);
    section = std::make_unique<OperationDetailsSection>(lines, services());
    section->show();
    ASSERT_EQ(section->tiles().size(), 1);
    // Each pair holds the object name of a row and its exact text; 3 September 2026 is written
    // 3/9/2026.
    for (const auto &[name, text] :
         {std::pair{u"detailModel"_s, u"Galaxy S24"_s}, std::pair{u"detailExpiry"_s, u"Scadenza: 3/9/2026"_s}}) {
        SCOPED_TRACE(name.toStdString());
        QWidget *row = section->tiles().first()->findChild<QWidget *>(name);
        ASSERT_NE(row, nullptr);
        const QList<QLabel *> labels = row->findChildren<QLabel *>();
        // Exactly two labels are required, which also makes the indexes 0 and 1 below valid.
        ASSERT_EQ(labels.size(), 2);
        EXPECT_FALSE(labels[0]->pixmap().isNull()) << "led by its icon";
        EXPECT_EQ(labels[1]->text(), text);
    }
}

// Follows one line through its whole life: created and confirmed in the sheet, stepped down on its
// tile, edited in place and finally deleted.
TEST_F(OperationLineSheetTest, ConfirmedLinesShowAsTilesWithTheirStepper)
{
    OperationDetailSheet *sheet = openSheet();
    sheet->typeChip(OperationType::unica)->click();
    sheet->stepper()->plusButton()->click();
    sheet->stepper()->plusButton()->click();
    // A new line counts one, so two clicks on plus make three.
    EXPECT_EQ(sheet->cubit().state().detail.quantity, 3);
    sheet->confirmButton()->click();
    ASSERT_EQ(lines->state().details.size(), 1);
    EXPECT_EQ(lines->state().details[0].quantity, 3);
    ASSERT_EQ(section->tiles().size(), 1);
    QWidget *tile = section->tiles().first();
    // Collects all label texts of the tile, so the checks do not depend on where the quantity and
    // the provider stand.
    QStringList texts;
    for (QLabel *label : tile->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(u"×3"_s));
    EXPECT_TRUE(texts.contains(u"TIM"_s));
    ASSERT_NE(tile->findChild<QuantityStepper *>(), nullptr);
    // Each step rebuilds the tile: the stepper is looked up anew.
    for (int step = 0; step < 2; ++step) {
        section->tiles().first()->findChild<QuantityStepper *>()->minusButton()->click();
        // The rebuild has to finish before the next lookup, or the next click would meet the tile
        // being replaced.
        letAnswersArrive();
    }
    // Two steps down from three leave one, and the list cubit has followed each of them.
    EXPECT_EQ(lines->state().details[0].quantity, 1);
    auto *stepper = section->tiles().first()->findChild<QuantityStepper *>();
    EXPECT_FALSE(stepper->minusButton()->isEnabled()) << "no step below one";

    // Opening with index 0 edits the confirmed line, which the different text on the confirm
    // button shows.
    OperationDetailSheet *edit = section->openDetailSheet(0);
    EXPECT_EQ(edit->confirmButton()->text(), u"Salva Modifiche"_s);
    // The altro type brings the free text field for the sub-type that is typed into next.
    edit->typeChip(OperationType::altro)->click();
    QTest::keyClicks(edit->subTypeField(), u"Monopattino"_s);
    edit->confirmButton()->click();
    EXPECT_EQ(lines->state().details[0].subType, u"Monopattino"_s);
    // Saving replaces the line at its index instead of adding a second one.
    EXPECT_EQ(lines->state().details.size(), 1);

    section->tiles().first()->findChild<QToolButton *>(u"detailDelete"_s)->click();
    letAnswersArrive();
    EXPECT_TRUE(lines->state().details.isEmpty());
    // The count in the title has to follow the deletion too.
    EXPECT_EQ(section->titleLabel()->text(), u"Dettagli Servizi (0)"_s);
}

} // namespace
} // namespace korvan

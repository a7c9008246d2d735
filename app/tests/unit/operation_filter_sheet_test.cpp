/*
 * Drives the operation filter sheet through its own widgets and checks the filters it hands back.
 * The fixture owns the staff list, its change signal and a hand-set clock, and the sheet's
 * callbacks write into applied and resets. A test opens a sheet from some filters, finds chips by
 * object name or text, clicks them, then reads the live result() or, after the apply button, the
 * applied value. Chips are redrawn on changes, so tests look them up again after a click. Both
 * records live as long as the fixture, so a second sheet starts with what the first left there.
 */
#include "features/operations/ui/operation_filter_sheet.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/time/manual_clock.h"
#include "features/master_data/staff/staff.h"
#include "features/operations/models/operation_type.h"
#include "features/operations/ui/operation_type_icon.h"
#include "shown_icons.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kStore = u"5f0c6a0e-3b1d-4c7e-9a51-2d7f1e0b9c44"_s;
// The end is midnight at the start of 31 December, while the this-month preset ends at 23:59:59.
// An equal range after apply therefore shows that the target's period was not rebuilt from its
// days.
const DateTimeRange kDecember{QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(0, 0))};

StaffMemberModel member(const char *id, const char *name, bool active = true)
{
    StaffMemberModel m;
    m.id = QString::fromUtf8(id);
    m.name = QString::fromUtf8(name);
    m.isActive = active;
    return m;
}

// The sheet as the list opens it, with the staff of a store and a clock on 31 January.
class OperationFilterSheetTest : public ::testing::Test
{
protected:
    // The sheet gets a function that reads the fixture's staff at each call and a pointer to the
    // signal, so the fixture must outlive it; sheets are locals of the test body and go first.
    std::unique_ptr<OperationFilterSheet> open(const OperationFilterParams &filters)
    {
        auto sheet = std::make_unique<OperationFilterSheet>(
            filters, OperationFilterSheet::Staff{.members = [this] { return staff; }, .changes = &staffChanges}, clock,
            [this](const OperationFilterParams &f) { applied = f; }, [this] { ++resets; });
        return sheet;
    }

    // The chips of a row are drawn anew on each change; the ones drawn before are hidden until deleted.
    template<typename W = QPushButton>
    W *shown(QWidget &sheet, const QString &name)
    {
        // isHidden is asked rather than !isVisible, because most tests never show the sheet: a
        // child of an unshown window is not visible, yet it counts as hidden only when it was
        // hidden itself.
        for (W *widget : sheet.findChildren<W *>(name))
            if (!widget->isHidden())
                return widget;
        return nullptr;
    }

    // The options share one object name, so the text tells them apart and must match exactly, case
    // included. Null means that no such option is on offer.
    QPushButton *optionChip(QWidget &sheet, const QString &text)
    {
        for (QPushButton *chip : sheet.findChildren<QPushButton *>(u"filterSubTypeOption"_s))
            if (!chip->isHidden() && chip->text() == text)
                return chip;
        return nullptr;
    }

    QPushButton *typeChip(QWidget &sheet, std::optional<OperationType> type)
    {
        return shown(sheet, type ? u"filterTypeChip_"_s + operationTypeValue(*type) : u"filterTypeChip_all"_s);
    }

    // The click is handled before the call returns, so tests read applied right after it without
    // running an event loop.
    void apply(QWidget &sheet) { shown(sheet, u"filterApplyButton"_s)->click(); }

    std::vector<StaffMemberModel> staff{member("s1", "Anna"), member("s2", "Bruno"), member("s3", "Carla", false)};
    StateHolder staffChanges;
    // 31 January makes last month fall in the previous year, and the odd time of day would show up
    // in a preset that took the current time instead of the bounds of the day.
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(QDateTime(QDate(2027, 1, 31), QTime(16, 45, 12, 345)));
    std::optional<OperationFilterParams> applied;
    int resets = 0;
};

TEST_F(OperationFilterSheetTest, ATargetCategorySurvivesOnlyWhileItsTypeStaysSelected)
{
    // The key calcio becomes the entertainment type with calcio as its sub-type, which is why a
    // type chip and an option chip are both checked when the sheet opens.
    const OperationFilterParams target =
        OperationFilterParams::fromTargetCategory(u"calcio"_s, u"Calcio"_s, u"s1"_s, kDecember, kStore, u"Anna"_s);
    auto sheet = open(target);
    EXPECT_TRUE(typeChip(*sheet, OperationType::entertainment)->isChecked());
    EXPECT_FALSE(typeChip(*sheet, std::nullopt)->isChecked());
    EXPECT_TRUE(optionChip(*sheet, u"Calcio"_s)->isChecked()) << "the field holds calcio; the chip ignores case";
    EXPECT_FALSE(shown(*sheet, u"filterSubTypeAll"_s)->isChecked());
    EXPECT_TRUE(shown(*sheet, u"filterStaffChip_s1"_s)->isChecked());
    apply(*sheet);
    ASSERT_TRUE(applied);
    EXPECT_EQ(*applied, target);
    EXPECT_EQ(resets, 0);

    // Cleared so that the assertion after the second apply cannot pass on the first sheet's
    // filters.
    applied.reset();
    auto other = open(target);
    // Leaving entertainment for mnp drops the category key and label, which belong to the old
    // type, while the store and the sub-type stay.
    typeChip(*other, OperationType::mnp)->click();
    apply(*other);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->detailType, OperationType::mnp);
    EXPECT_FALSE(applied->categoryKey);
    EXPECT_FALSE(applied->categoryLabel);
    EXPECT_EQ(applied->storeId, kStore);
    EXPECT_EQ(applied->subType, u"calcio"_s) << "moving between types keeps what was typed";
}

TEST_F(OperationFilterSheetTest, TypedSubTypeAndTypeChipsFollowTheirRules)
{
    auto sheet = open({});
    EXPECT_TRUE(sheet->findChild<QWidget *>(u"filterSubTypeSection"_s)->isHidden()) << "no type, no sub-type";
    typeChip(*sheet, OperationType::energy)->click();
    EXPECT_FALSE(sheet->findChild<QWidget *>(u"filterSubTypeSection"_s)->isHidden());
    EXPECT_TRUE(shown(*sheet, u"filterSubTypeAll"_s)->isChecked());
    EXPECT_EQ(shown(*sheet, u"filterSubTypeAll"_s)->text(), u"Tutte le forniture"_s);
    auto *field = shown<QLineEdit>(*sheet, u"filterSubTypeField"_s);
    field->setText(u"Luce"_s);
    EXPECT_TRUE(optionChip(*sheet, u"Luce"_s)->isChecked());
    field->setText(u"   "_s);
    EXPECT_FALSE(shown(*sheet, u"filterSubTypeAll"_s)->isChecked()) << "blanks select neither the all chip";
    optionChip(*sheet, u"Luce e Gas"_s)->click();
    EXPECT_EQ(field->text(), u"Luce e Gas"_s);
    optionChip(*sheet, u"Luce e Gas"_s)->click();
    EXPECT_EQ(field->text(), QString()) << "unselecting an option empties the field";
    // Luce is an option under energy but plain text under mnp: its chip disappears, the field
    // keeps the word and apply hands it over as the sub-type.
    field->setText(u"Luce"_s);
    typeChip(*sheet, OperationType::mnp)->click();
    EXPECT_EQ(field->text(), u"Luce"_s);
    EXPECT_EQ(optionChip(*sheet, u"Luce"_s), nullptr) << "a number portability has no offers to pick";
    apply(*sheet);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->detailType, OperationType::mnp);
    EXPECT_EQ(applied->subType, u"Luce"_s);

    // Two ways back to no type: a second click on the chosen type, or a click on the all chip.
    // Both empty the sub-type, unlike a move from one type to another.
    const struct
    {
        const char *name;
        std::optional<OperationType> click;
    } emptying[] = {{"unselecting the type", OperationType::ricontatto}, {"Tutti", std::nullopt}};
    for (const auto &c : emptying) {
        SCOPED_TRACE(c.name);
        auto again = open({});
        typeChip(*again, OperationType::ricontatto)->click();
        EXPECT_EQ(optionChip(*again, u"Telefonia"_s)->isChecked(), false);
        optionChip(*again, u"Telefonia"_s)->click();
        typeChip(*again, c.click)->click();
        EXPECT_EQ(shown<QLineEdit>(*again, u"filterSubTypeField"_s)->text(), QString());
        EXPECT_TRUE(typeChip(*again, std::nullopt)->isChecked());
    }
}

TEST_F(OperationFilterSheetTest, StaffFilterKeepsAKnownMemberAndDropsAStranger)
{
    // The id matches none of s1, s2 and s3, so the sheet falls back to the all chip and apply
    // drops the id together with the name.
    OperationFilterParams stranger;
    stranger.staffId = u"elsewhere"_s;
    stranger.staffDisplayName = u"Dario"_s;
    auto sheet = open(stranger);
    EXPECT_TRUE(shown(*sheet, u"filterStaffChip_all"_s)->isChecked());
    apply(*sheet);
    ASSERT_TRUE(applied);
    EXPECT_FALSE(applied->staffId);
    EXPECT_FALSE(applied->staffDisplayName);

    // Only the id is given. The name Carla that comes out of apply is found in the staff list,
    // where inactive members still count.
    OperationFilterParams inactive;
    inactive.staffId = u"s3"_s;
    auto kept = open(inactive);
    EXPECT_EQ(shown(*kept, u"filterStaffChip_s3"_s), nullptr) << "inactive members get no chip";
    apply(*kept);
    EXPECT_EQ(applied->staffId, u"s3"_s);
    EXPECT_EQ(applied->staffDisplayName, u"Carla"_s);

    auto chosen = open({});
    // Elena goes into the list before the signal: a sheet that reads the members on changed()
    // would otherwise find the old three and draw no chip for s4.
    staff.push_back(member("s4", "Elena"));
    Q_EMIT staffChanges.changed();
    ASSERT_NE(shown(*chosen, u"filterStaffChip_s4"_s), nullptr) << "the chips follow the staff while open";
    shown(*chosen, u"filterStaffChip_s4"_s)->click();
    EXPECT_TRUE(shown(*chosen, u"filterStaffChip_s4"_s)->isChecked());
    apply(*chosen);
    EXPECT_EQ(applied->staffId, u"s4"_s);
    EXPECT_EQ(applied->staffDisplayName, u"Elena"_s);
}

TEST_F(OperationFilterSheetTest, PeriodShortcutsAndCustomDays)
{
    OperationFilterParams target;
    target.dateRange = kDecember;
    auto sheet = open(target);
    EXPECT_EQ(shown<QLabel>(*sheet, u"filterDateRangeText"_s)->text(), u"Dal 01/12/2026 al 31/12/2026"_s);
    EXPECT_FALSE(shown(*sheet, u"filterDatePreset_all"_s)->isChecked());
    // With the clock at 31 January 2027 the preset runs from 1 January 00:00:00 to 31 January
    // 23:59:59; the clock's 16:45 plays no part.
    shown(*sheet, u"filterDatePreset_thisMonth"_s)->click();
    EXPECT_EQ(shown<QLabel>(*sheet, u"filterDateRangeText"_s)->text(), u"Dal 01/01/2027 al 31/01/2027"_s);
    EXPECT_EQ(sheet->result().dateRange, (DateTimeRange{QDateTime(QDate(2027, 1, 1), QTime(0, 0)),
                                                        QDateTime(QDate(2027, 1, 31), QTime(23, 59, 59))}));
    shown(*sheet, u"filterDatePreset_lastMonth"_s)->click();
    EXPECT_EQ(sheet->result().dateRange->start, QDateTime(QDate(2026, 12, 1), QTime(0, 0)));

    std::optional<std::pair<QDate, QDate>> offered;
    sheet->setRangePicker([&](QWidget *, QDate first, QDate last, QDate) {
        offered = std::pair(first, last);
        return std::optional(std::pair(QDate(2026, 11, 3), QDate(2026, 11, 9)));
    });
    shown(*sheet, u"filterDateCustom"_s)->click();
    // The picker is offered the range in force, here last month's 1 to 31 December. Its answer of
    // 3 to 9 November then becomes a range of whole days.
    EXPECT_EQ(offered, std::pair(QDate(2026, 12, 1), QDate(2026, 12, 31)));
    EXPECT_EQ(sheet->result().dateRange, wholeDaysRange(QDate(2026, 11, 3), QDate(2026, 11, 9)));
    sheet->setRangePicker([](QWidget *, QDate, QDate, QDate) { return std::optional<std::pair<QDate, QDate>>(); });
    shown(*sheet, u"filterDateCustom"_s)->click();
    EXPECT_EQ(sheet->result().dateRange, wholeDaysRange(QDate(2026, 11, 3), QDate(2026, 11, 9)))
        << "a cancelled picker changes nothing";

    shown(*sheet, u"filterDatePreset_all"_s)->click();
    EXPECT_TRUE(shown(*sheet, u"filterDatePreset_all"_s)->isChecked());
    EXPECT_TRUE(sheet->findChild<QWidget *>(u"filterDateRangeLine"_s)->isHidden());
    apply(*sheet);
    EXPECT_FALSE(applied->dateRange) << "Sempre removes a target's period too";

    auto picked = open({});
    std::optional<std::pair<QDate, QDate>> firstOffer;
    picked->setRangePicker([&](QWidget *, QDate first, QDate last, QDate) {
        firstOffer = std::pair(first, last);
        return std::optional<std::pair<QDate, QDate>>();
    });
    shown(*picked, u"filterDateCustom"_s)->click();
    EXPECT_EQ(firstOffer, std::pair(QDate(2027, 1, 1), QDate(2027, 1, 31))) << "this month up to today";
}

// "Sempre" and the sub-types with their glyphs, and each member after a small disc with the initial.
TEST_F(OperationFilterSheetTest, ChipsCarryTheirGlyphsAndMembersTheirInitial)
{
    auto sheet = open({});
    typeChip(*sheet, OperationType::entertainment)->click();
    // An empty icon means that the chip must carry none. The chips are collected after the click
    // on entertainment, which draws its options; the doubled ampersand is how Qt button text
    // writes a plain one.
    const struct
    {
        QPushButton *chip;
        std::optional<KorvanIcon> icon;
    } cases[] = {{shown(*sheet, u"filterDatePreset_all"_s), KorvanIcon::allInclusive},
                 {shown(*sheet, u"filterDatePreset_today"_s), std::nullopt},
                 {optionChip(*sheet, u"Calcio"_s), KorvanIcon::football},
                 {optionChip(*sheet, u"Cinema && TV"_s), KorvanIcon::movie},
                 {optionChip(*sheet, u"Musica"_s), std::nullopt}};
    for (const auto &[chip, icon] : cases) {
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(testing::iconOf(chip), icon) << chip->text().toStdString();
    }

    const KorvanThemeContext theme = KorvanThemeContext::of(sheet.get());
    for (const auto &[id, name] : {std::pair{u"s1"_s, u"Anna"_s}, std::pair{u"s2"_s, u"Bruno"_s}}) {
        QPushButton *chip = shown(*sheet, u"filterStaffChip_"_s + id);
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->text(), name) << "the initial is on the avatar, not in the words";
        // The expected disc is drawn at the chip's own icon size in the colours of the sheet's
        // theme, then compared pixel by pixel, so another initial or colour would make the images
        // differ.
        const QImage avatar =
            staffAvatarPixmap(name, chip->iconSize().width(), theme.primary(), theme.theme().scheme.onPrimary)
                .toImage();
        EXPECT_EQ(chip->icon().pixmap(avatar.size()).toImage(), avatar) << name.toStdString();
    }
}

// The chosen type's chip is filled with its colour under a white glyph and white bold words; the others keep the
// glyph in their colour on a light tint.
TEST_F(OperationFilterSheetTest, TheChosenTypeChipIsFilledUnderWhiteWords)
{
    auto sheet = open({});
    // Sizing and showing the sheet gives the chips their geometry; processEvents then lets layout
    // and painting catch up before pixels are read.
    sheet->resize(700, 900);
    sheet->setVisible(true);
    typeChip(*sheet, OperationType::mnp)->click();
    QCoreApplication::processEvents();
    QPushButton *chosen = typeChip(*sheet, OperationType::mnp);
    ASSERT_NE(chosen, nullptr);
    ASSERT_TRUE(chosen->isChecked());
    const QColor fill = fillUnderWhiteText(operationTypeColour(OperationType::mnp));
    const QImage drawn = chosen->grab().toImage();
    // The sample lies 6 pixels from the left edge at half height, to hit the fill beside the glyph
    // and words; rgb() leaves transparency out of the comparison.
    EXPECT_EQ(drawn.pixelColor(6, drawn.height() / 2).rgb(), fill.rgb());
    EXPECT_EQ(chosen->palette().color(QPalette::ButtonText), QColor(Qt::white));
    EXPECT_TRUE(chosen->font().bold());
    // QIcon has no comparison of its own, so both icons are rendered at 18 pixels and their images
    // compared.
    EXPECT_EQ(chosen->icon().pixmap(18).toImage(),
              operationTypeIcon(OperationType::mnp, Qt::white, 18).pixmap(18).toImage());

    QPushButton *other = typeChip(*sheet, OperationType::al);
    EXPECT_FALSE(other->isChecked());
    EXPECT_NE(other->grab().toImage().pixelColor(6, other->height() / 2).rgb(),
              fillUnderWhiteText(operationTypeColour(OperationType::al)).rgb());
    EXPECT_EQ(other->icon().pixmap(18).toImage(),
              operationTypeIcon(OperationType::al, operationTypeColour(OperationType::al), 18).pixmap(18).toImage());
}

TEST_F(OperationFilterSheetTest, ResetAndCancelHandOverNothingElse)
{
    const OperationFilterParams target =
        OperationFilterParams::fromTargetCategory(u"mnp"_s, u"MNP"_s, std::nullopt, kDecember, kStore);
    auto sheet = open(target);
    EXPECT_EQ(testing::iconOf(sheet->findChild<QLabel *>(u"dialogTitleIcon"_s)), KorvanIcon::tune);
    // Reset reports through its own callback and leaves the sheet's choices alone, so clearing the
    // filters is up to whoever opened the sheet.
    shown(*sheet, u"filterResetButton"_s)->click();
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(applied);
    EXPECT_EQ(sheet->result(), target) << "nothing was edited";

    auto cancelled = open(target);
    typeChip(*cancelled, OperationType::fin)->click();
    shown(*cancelled, u"filterCancelButton"_s)->click();
    // Still 1 from the first sheet, as the counter belongs to the fixture: cancelling neither
    // resets nor applies.
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(applied);
    EXPECT_EQ(cancelled->result().detailType, OperationType::fin) << "the choice stays on screen, unapplied";
}

} // namespace
} // namespace korvan

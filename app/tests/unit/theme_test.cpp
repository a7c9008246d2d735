/*
 * Checks the colours, fonts and choice of the app's light and dark themes, from the raw palettes
 * up to the bloc that stores the user's mode. The colour tests run once per theme through
 * KorvanThemeContext, first against fixed values, then by measuring contrast on cards, pages and
 * tints and on real widgets. Some tests apply a theme to qApp, which the whole test program
 * shares, so they put the light theme back before they end. The bloc tests write to a temporary
 * folder and open a new PreferencesStore on the same path to play a restart.
 */
#include "core/data/preferences_store.h"
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_fonts.h"
#include "core/theme/korvan_theme_context.h"
#include "core/theme/theme_bloc.h"
#include "features/operations/blocs/operation_details_list_cubit.h"
#include "features/operations/ui/operation_details_section.h"
#include "features/targets/ui/target_detail_cards.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

struct ContextCase
{
    const char *name;
    // A function rather than a theme, so that listing the cases builds no theme; it is called only
    // once a test body runs.
    const KorvanTheme &(*theme)();
    QRgb page, surface, background, primaryText, secondaryText, error;
};

// GoogleTest finds this by argument type and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const ContextCase &c, std::ostream *os)
{
    *os << c.name;
}

class ThemeColoursTest : public ::testing::TestWithParam<ContextCase>
{};

TEST_P(ThemeColoursTest, AccessorsGiveThePaletteOfTheMode)
{
    const ContextCase &c = GetParam();
    const KorvanThemeContext context(c.theme());
    // Primary and accent are written out here, not in the case, because both modes share them. The
    // values are 0xAARRGGBB, so a wrong alpha fails the comparison too.
    EXPECT_EQ(context.primary().rgba(), 0xFF007BFFu);
    EXPECT_EQ(context.accent().rgba(), 0xFF17A2B8u);
    EXPECT_EQ(context.surface().rgba(), c.surface);
    EXPECT_EQ(context.background().rgba(), c.background);
    EXPECT_EQ(context.primaryText().rgba(), c.primaryText);
    EXPECT_EQ(context.secondaryText().rgba(), c.secondaryText);
    EXPECT_EQ(c.theme().pageBackground.rgba(), c.page);
    EXPECT_EQ(c.theme().scheme.error.rgba(), c.error);
    EXPECT_EQ(c.theme().palette.color(QPalette::Window).rgba(), c.page);
    EXPECT_EQ(c.theme().palette.color(QPalette::Base).rgba(), c.surface);
    EXPECT_EQ(c.theme().palette.color(QPalette::WindowText).rgba(), c.primaryText);
    EXPECT_EQ(context.titleLarge().color.rgba(), c.primaryText);
    EXPECT_EQ(context.titleLarge().font.weight(), 500);
}

// The last argument names the runs after the case, as in "Modes/ThemeColoursTest.…/dark". Such
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, ThemeColoursTest,
                         ::testing::Values(ContextCase{"light", &korvanLightTheme, 0xFFF0F2F5, 0xFFFFFFFF, 0xFFFFFFFF,
                                                       0xFF1C1E21, 0xFF606770, 0xFFB00020},
                                           ContextCase{"dark", &korvanDarkTheme, 0xFF0A0E17, 0xFF161B22, 0xFF161B22,
                                                       0xFFFFFFFF, 0xFF8B949E, 0xFFCF6679}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

// Text in a role colour is drawn straight on the page or on a card, and on the role's own tint: all must read.
TEST_P(ThemeColoursTest, RoleColoursReadOnPagesCardsAndTheirTints)
{
    const KorvanThemeContext context(GetParam().theme());
    const KorvanRoleColours &roles = context.roles();
    const QColor page = context.theme().pageBackground;
    for (const auto &[name, colour] :
         {std::pair{"warning", roles.warning}, std::pair{"success", roles.success},
          std::pair{"mutedText", roles.mutedText}, std::pair{"cardTitle", roles.cardTitle}}) {
        SCOPED_TRACE(name);
        // The name is a const char pointer, so it is wrapped in a string_view to compare the text
        // and not the address. Muted text may go down to 3.0, the other three roles must reach
        // 4.5.
        const double least = std::string_view(name) == "mutedText" ? 3.0 : 4.5;
        EXPECT_GE(contrastRatio(colour, context.surface()), least);
        EXPECT_GE(contrastRatio(colour, page), least);
        QImage tinted(1, 1, QImage::Format_ARGB32);
        tinted.fill(context.surface());
        // Painting the tint over the card colour lets QPainter blend whatever alpha it has, so the
        // pixel read below is the colour seen on a card. The temporary painter ends with this
        // statement, before the pixel is read.
        QPainter(&tinted).fillRect(tinted.rect(), roles.tint(colour));
        EXPECT_GE(contrastRatio(colour, tinted.pixelColor(0, 0)), 3.0);
        // Card titles must stay readable on the tint of whichever role is being tried. On the
        // cardTitle pass this asks more of its own tint than the 3.0 above.
        EXPECT_GE(contrastRatio(roles.cardTitle, tinted.pixelColor(0, 0)), 4.5);
    }
}

// The texts that take a hue of their own on the screens of operations and targets: an operation line's model and
// expiry, a staff card's count in line. Each reads on the page and on a card in both themes.
TEST_P(ThemeColoursTest, HuedTextsOfOperationLinesAndStaffCardsRead)
{
    QWidget host;
    // Applied to the host before its children exist, so they are built under the theme being
    // tested.
    applyKorvanTheme(host, GetParam().theme());
    auto *column = new QVBoxLayout(&host);
    auto lines = std::make_shared<OperationDetailsListCubit>();
    OperationDetailModel line;
    line.type = OperationType::fin;
    ModelModel model;
    model.name = u"Galaxy S24"_s;
    line.model = model;
    line.expirationDate = QDateTime(QDate(2026, 9, 3), QTime(0, 0));
    lines->addOperationDetail(line);
    column->addWidget(new OperationDetailsSection(lines, OperationLineServices{}, &host));
    IndividualTargetModel share;
    share.staffId = u"a"_s;
    share.metrics.mnp1 = 3;
    // Progress carries the same staffId as the share. The status is given outright as inLineS1;
    // nothing here derives it from 1 out of 3.
    TargetProgressModel progress;
    progress.staffId = u"a"_s;
    progress.categories = {CategoryProgress{
        .key = u"mnp"_s, .label = u"MNP"_s, .actual = 1, .targetS1 = 3, .status = TargetPacingStatus::inLineS1}};
    column->addWidget(targetStaffCard(share, &progress, {}, &host));
    host.resize(800, 600);
    host.show();
    // Lets the events queued by showing and resizing the host run, so that the widgets are
    // polished before their colours are read.
    QApplication::processEvents();
    const KorvanThemeContext context(GetParam().theme());
    for (const QString &name : {u"detailModel"_s, u"detailExpiry"_s, u"staffInLine"_s}) {
        SCOPED_TRACE(name.toStdString());
        QWidget *holder = host.findChild<QWidget *>(name);
        ASSERT_NE(holder, nullptr);
        // The object name may belong to the label itself or to a widget around several labels; in
        // the second case the last label found is measured, so such a holder needs at least one.
        auto *label = qobject_cast<QLabel *>(holder);
        if (!label)
            label = holder->findChildren<QLabel *>().last();
        // Goes through the label's own foreground role, so a label that does not paint with
        // WindowText is still measured by the colour it uses.
        const QColor text = label->palette().color(label->foregroundRole());
        EXPECT_GE(contrastRatio(text, context.surface()), 4.5) << text.name().toStdString();
        EXPECT_GE(contrastRatio(text, context.theme().pageBackground), 4.5) << text.name().toStdString();
    }
}

TEST(ThemeTest, TextStylesAreSetInPoppins)
{
    const KorvanTextTheme &text = korvanLightTheme().text;
    for (const KorvanTextStyle *style : {&text.displayLarge, &text.headlineMedium, &text.titleLarge, &text.titleSmall,
                                         &text.bodyMedium, &text.labelSmall}) {
        // QFontInfo tells which font was really matched, so a fallback for an absent Poppins shows
        // up here. Only the start is compared, as a family name may carry its weight after it.
        EXPECT_TRUE(QFontInfo(style->font).family().startsWith(QStringLiteral("Poppins")))
            << QFontInfo(style->font).family().toStdString();
    }
    EXPECT_EQ(text.headlineMedium.font.weight(), 600);
    // Qt keeps letter spacing in 1/64 pixel steps.
    EXPECT_NEAR(text.headlineMedium.font.letterSpacing(), 0.5, 1.0 / 64);
    EXPECT_EQ(text.titleSmall.color.rgba(), 0xFF17A2B8u);
    // 1.2 is no whole number of steps: 1.2 × 64 = 76.8, and either neighbour, 76/64 = 1.1875 or
    // 77/64 ≈ 1.203, lies within the tolerance of 1/64 ≈ 0.0156.
    EXPECT_NEAR(text.titleSmall.font.letterSpacing(), 1.2, 1.0 / 64);
    // Each weight resolves to its own face, not to a synthesised one.
    EXPECT_EQ(QFontInfo(korvanFont(16, 600)).weight(), 600);
    EXPECT_EQ(QFontInfo(korvanFont(16, 500)).weight(), 500);
    EXPECT_EQ(QFontInfo(korvanFont(16, 700)).weight(), 700);
}

// The onboarding titles end in an emoji that Poppins lacks: it must come out in colour, not as a box.
TEST(ThemeTest, EmojiInPoppinsTextAreDrawnInColour)
{
    QImage image(160, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(korvanFont(32, 700));
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Aa \U0001F3EA"));
    painter.end();
    int coloured = 0;
    // Counts clearly coloured pixels. Black, white and pure greys have saturation 0; a pixel of
    // (200, 100, 100) has 127 of 255 and counts, one of (200, 180, 180) has 25 and does not.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            coloured += QColor(image.pixel(x, y)).hsvSaturation() > 80 ? 1 : 0;
    }
    EXPECT_GT(coloured, 100) << "no colour emoji font: install fonts-noto-color-emoji";
    // The pixels only prove that some colour font was used; this pins the named emoji family as a
    // substitute for the bold face.
    EXPECT_TRUE(
        QFont::substitutes(korvanFontFamily(700)).contains(QString::fromLatin1(kEmojiFontFamily), Qt::CaseInsensitive));
}

TEST(ThemeTest, ContextFollowsTheThemeAppliedAboveTheWidget)
{
    applyKorvanTheme(*qApp, korvanLightTheme());
    QWidget darkRoot;
    applyKorvanTheme(darkRoot, korvanDarkTheme());
    // Declared after its parent on purpose: it is destroyed first and leaves the parent's child
    // list, so darkRoot does not try to delete an object on the stack.
    QWidget child(&darkRoot);
    QWidget unthemed;

    EXPECT_EQ(KorvanThemeContext::of(&child).surface().rgba(), 0xFF161B22u);
    EXPECT_EQ(KorvanThemeContext::of(&unthemed).surface().rgba(), 0xFFFFFFFFu);
    // A widget under no theme of its own takes the program's.
    applyKorvanTheme(*qApp, korvanDarkTheme());
    EXPECT_EQ(KorvanThemeContext::of(&unthemed).surface().rgba(), 0xFF161B22u);
    applyKorvanTheme(*qApp, korvanLightTheme());
    // Addresses are compared, so the theme functions must hand out the same object on each call.
    // The flag for a dark desktop counts in system mode and is ignored for an explicit light or
    // dark.
    EXPECT_EQ(&korvanThemeFor(AppThemeMode::system, true), &korvanDarkTheme());
    EXPECT_EQ(&korvanThemeFor(AppThemeMode::system, false), &korvanLightTheme());
    EXPECT_EQ(&korvanThemeFor(AppThemeMode::light, true), &korvanLightTheme());
    EXPECT_EQ(&korvanThemeFor(AppThemeMode::dark, false), &korvanDarkTheme());
}

// The system mode asks whether the desktop is dark; the program's own dark palette must not answer for it.
TEST(ThemeTest, TheDesktopsLookIsNotTakenFromTheProgramsPalette)
{
    const bool desktopDark = desktopIsDark();
    // Applies the opposite of the desktop's look. On a light desktop the program turns dark, so an
    // answer read from its palette would flip from false to true.
    applyKorvanTheme(*qApp, desktopDark ? korvanLightTheme() : korvanDarkTheme());
    EXPECT_EQ(desktopIsDark(), desktopDark);
    // Asks again after a change notice while the opposite palette is still in place, so a fresh
    // reading must not pick it up either.
    desktopThemeChanged();
    EXPECT_EQ(desktopIsDark(), desktopDark);
    applyKorvanTheme(*qApp, korvanLightTheme());
}

struct StoredValueCase
{
    std::optional<QString> stored;
    AppThemeMode expected;
};

// The quotes tell an empty stored string from no value at all, and make the space in " dark"
// visible.
void PrintTo(const StoredValueCase &c, std::ostream *os)
{
    *os << (c.stored ? '"' + c.stored->toStdString() + '"' : std::string("none"));
}

class ThemeModeValueTest : public ::testing::TestWithParam<StoredValueCase>
{};

TEST_P(ThemeModeValueTest, MatchesStoredValuesExactly)
{
    EXPECT_EQ(appThemeModeFromValue(GetParam().stored), GetParam().expected);
}

// Values such as " dark" and "" cannot serve as test names, so the runs go by index: 3 is "Dark",
// 6 is the absent value. Whatever is not exactly a known word falls back to system.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, ThemeModeValueTest,
    ::testing::Values(StoredValueCase{"light", AppThemeMode::light}, StoredValueCase{"dark", AppThemeMode::dark},
                      StoredValueCase{"system", AppThemeMode::system}, StoredValueCase{"Dark", AppThemeMode::system},
                      StoredValueCase{" dark", AppThemeMode::system}, StoredValueCase{"", AppThemeMode::system},
                      StoredValueCase{std::nullopt, AppThemeMode::system}));

class ThemeBlocTest : public ::testing::Test
{
protected:
    // Makes a new store on the same file at each call, so what a second one reads has been through
    // the disk.
    [[nodiscard]] std::shared_ptr<PreferencesStore> store() const
    {
        return std::make_shared<PreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    }

    QTemporaryDir m_dir;
};

TEST_F(ThemeBlocTest, FollowsTheSystemUntilAChoiceIsStored)
{
    ThemeBloc bloc(store());
    EXPECT_EQ(bloc.state().mode, AppThemeMode::system);
    bloc.add(LoadThemeEvent{});
    EXPECT_EQ(bloc.state().mode, AppThemeMode::system);
}

TEST_F(ThemeBlocTest, RemembersTheChoiceAcrossRestarts)
{
    {
        ThemeBloc bloc(store());
        bloc.add(LoadThemeEvent{});
        bloc.add(ChangeThemeEvent{AppThemeMode::dark});
        EXPECT_EQ(bloc.state().mode, AppThemeMode::dark);
    }
    ThemeBloc restarted(store());
    std::vector<AppThemeMode> seen;
    // Connected before the load, so the list catches what the load announces: a single change,
    // straight from system to dark.
    QObject::connect(&restarted, &StateHolder::changed, &restarted,
                     [&seen, &restarted] { seen.push_back(restarted.state().mode); });
    restarted.add(LoadThemeEvent{});
    EXPECT_EQ(seen, std::vector<AppThemeMode>{AppThemeMode::dark});
    EXPECT_EQ(store()->getString(kThemeModeSettingKey), QStringLiteral("dark"));
}

TEST_F(ThemeBlocTest, AFailedWriteLeavesTheModeAsItWas)
{
    // A preferences path below a plain file can never be written.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    // The file has to exist, or its name could still become a folder and the write below would
    // succeed.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ThemeBloc bloc(std::make_shared<PreferencesStore>(m_dir.filePath(QStringLiteral("blocker/preferences.json"))));
    int changes = 0;
    QObject::connect(&bloc, &StateHolder::changed, &bloc, [&changes] { ++changes; });

    // Light differs from the starting mode, system, so a change made in spite of the failed write
    // would show.
    bloc.add(ChangeThemeEvent{AppThemeMode::light});

    EXPECT_EQ(bloc.state().mode, AppThemeMode::system);
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace korvan

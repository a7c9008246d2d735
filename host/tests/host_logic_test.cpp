/*
 * Checks the host's calculations on plain values, without a window or an event loop: the start
 * rectangle at a monitor's DPI, UTF-16 turned into UTF-8, the program's arguments and the dark or
 * light choice. DPI and text cases are tables with one test per row, where PrintTo describes the
 * row in a failure message.
 */
#include "host_logic.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace korvan::host {
namespace {

struct DpiCase
{
    unsigned dpi;
    PixelRect expected;
};

void PrintTo(const DpiCase &c, std::ostream *os)
{
    *os << c.dpi << " dpi";
}

class DpiScaling : public testing::TestWithParam<DpiCase>
{};

TEST_P(DpiScaling, StartRectangleScalesWithTheMonitor)
{
    // Position and size both grow by dpi / 96: at 168 the factor is 1.75, so 1280 becomes 2240,
    // while 10 becomes 17.5 and is cut to 17.
    EXPECT_EQ(scaleForDpi(QPoint(10, 10), QSize(1280, 720), GetParam().dpi), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Monitors, DpiScaling,
                         testing::Values(DpiCase{96, {10, 10, 1280, 720}}, DpiCase{120, {12, 12, 1600, 900}},
                                         DpiCase{144, {15, 15, 1920, 1080}}, DpiCase{168, {17, 17, 2240, 1260}}),
                         [](const testing::TestParamInfo<DpiCase> &testCase) {
                             return "Dpi" + std::to_string(testCase.param.dpi);
                         });

TEST(DpiScaling, TruncatesTowardZero)
{
    // At 120 the factor is 1.25: 3 gives 3.75 and 5 gives 6.25. Rounding to nearest would turn the
    // 3 into 4.
    EXPECT_EQ(scaleForDpi(QPoint(3, 3), QSize(5, 5), 120), (PixelRect{3, 3, 6, 6}));
}

struct Utf8Case
{
    // Doubles as the test's name, so it must be unique in the table and hold no blanks or dashes.
    std::string name;
    std::u16string input;
    std::string expected;
};

void PrintTo(const Utf8Case &c, std::ostream *os)
{
    *os << c.name;
}

class WideToUtf8 : public testing::TestWithParam<Utf8Case>
{};

TEST_P(WideToUtf8, Converts)
{
    // One unpaired surrogate empties the whole result: a, 0xDC00, b gives no text at all, not
    // "ab".
    EXPECT_EQ(wideToUtf8(std::u16string_view(GetParam().input)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WideToUtf8,
    testing::Values(Utf8Case{"Empty", u"", ""}, Utf8Case{"Ascii", u"abc", "abc"},
                    Utf8Case{"AccentedLetters", u"perché è così", "perch\xc3\xa9 \xc3\xa8 cos\xc3\xac"},
                    Utf8Case{"ThreeByteSign", u"\u20ac", "\xe2\x82\xac"},
                    Utf8Case{"SurrogatePair", u"\U0001F600", "\xf0\x9f\x98\x80"},
                    Utf8Case{"LoneHighSurrogate", std::u16string(1, char16_t(0xD800)), ""},
                    Utf8Case{"LoneLowSurrogate", std::u16string{u'a', char16_t(0xDC00), u'b'}, ""}),
    [](const testing::TestParamInfo<Utf8Case> &testCase) { return testCase.param.name; });

TEST(WideToUtf8, NoInputGivesEmptyText)
{
    EXPECT_EQ(wideToUtf8(std::nullopt), "");
}

TEST(CommandLine, DropsTheProgramPathAndKeepsEveryArgumentInPlace)
{
    const std::vector<std::string> expected{"--flag", "two words", "", "citt\xc3\xa0"};
    EXPECT_EQ(collectCommandLineArguments({"C:/korvan/korvan.exe", "--flag", "two words", "", "città"}), expected);
    EXPECT_TRUE(collectCommandLineArguments({"korvan"}).empty());
    EXPECT_TRUE(collectCommandLineArguments({}).empty());
}

TEST(CommandLine, AnUnpairedSurrogateBecomesAnEmptyArgument)
{
    // The x is no low surrogate, so the pair is broken and the x is lost with it; the empty
    // argument left behind keeps "b" in third place.
    const QString broken = QString(QChar(0xD800)) + QStringLiteral("x");
    const std::vector<std::string> expected{"a", "", "b"};
    EXPECT_EQ(collectCommandLineArguments({"korvan", "a", broken, "b"}), expected);
}

TEST(SystemTheme, TitleBarFollowsTheStoredValue)
{
    // A stored 0 means dark and 1 light; a missing value stays undecided instead of counting as
    // light.
    EXPECT_EQ(darkTitleBarFor(1u), false);
    EXPECT_EQ(darkTitleBarFor(0u), true);
    EXPECT_EQ(darkTitleBarFor(std::nullopt), std::nullopt);
}

TEST(SystemTheme, PaletteDarknessComparesWindowAndText)
{
    EXPECT_TRUE(isDarkPalette(QColor(0x20, 0x20, 0x20), QColor(Qt::white)));
    EXPECT_FALSE(isDarkPalette(QColor(0xef, 0xef, 0xef), QColor(Qt::black)));
}

} // namespace
} // namespace korvan::host

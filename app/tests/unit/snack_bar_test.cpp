#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme.h"
#include "core/widgets/snack_bar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kLongFailure = u"Impossibile accedere: e-mail o password non corrette. Controlla i dati inseriti e "
                             u"riprova; se il problema continua, chiedi all'amministratore di reimpostarla."_s;

struct BarCase
{
    const char *name;
    const KorvanTheme &(*theme)();
    int windowWidth;
};

void PrintTo(const BarCase &c, std::ostream *os)
{
    *os << c.name;
}

class SnackBarTest : public ::testing::TestWithParam<BarCase>
{
protected:
    void SetUp() override
    {
        applyKorvanTheme(window, GetParam().theme());
        window.resize(GetParam().windowWidth, 640);
        window.show();
        QApplication::processEvents();
    }

    QWidget window;
};

// The text, wrapped at the bar's width in the bar's own font, fits inside it, and the bar inside the window.
TEST_P(SnackBarTest, ShowsItsWholeTextInsideTheWindow)
{
    SnackBar *bar = SnackBar::show(&window, kLongFailure, kSnackRed);
    QApplication::processEvents();
    ASSERT_EQ(SnackBar::current(&window), bar);
    const QFontMetrics metrics(bar->font());
    EXPECT_EQ(bar->font().pixelSize(), 14);
    const QRect text =
        metrics.boundingRect(QRect(0, 0, bar->contentsRect().width(), 10000), Qt::TextWordWrap, kLongFailure);
    EXPECT_GT(text.height(), metrics.lineSpacing()); // it does wrap: the case that was cut
    EXPECT_GE(bar->contentsRect().height(), text.height());
    EXPECT_GE(bar->height(), text.height() + 28);
    EXPECT_TRUE(window.rect().contains(bar->geometry()));

    // Narrowing the window re-wraps the text and grows the bar to match.
    window.resize(GetParam().windowWidth - 80, 640);
    QApplication::processEvents();
    const QRect narrower =
        metrics.boundingRect(QRect(0, 0, bar->contentsRect().width(), 10000), Qt::TextWordWrap, kLongFailure);
    EXPECT_GE(bar->contentsRect().height(), narrower.height());
    EXPECT_TRUE(window.rect().contains(bar->geometry()));
}

TEST_P(SnackBarTest, AFailureIsInTheThemesErrorColourAndReads)
{
    const KorvanColorScheme &scheme = GetParam().theme().scheme;
    for (SnackBar *bar : {SnackBar::show(&window, u"Errore"_s, kSnackRed)}) {
        QApplication::processEvents();
        const QImage shot = bar->grab().toImage();
        const QColor fill = shot.pixelColor(shot.width() / 2, 3);
        EXPECT_EQ(fill.rgb(), scheme.error.rgb());
        EXPECT_GE(contrastRatio(scheme.error, scheme.onError), 4.5);
        EXPECT_EQ(bar->palette().color(QPalette::WindowText).rgb(), scheme.onError.rgb());
    }
    // Other colours are the caller's to choose.
    SnackBar *info = SnackBar::show(&window, u"Fatto"_s, kSnackGreen);
    QApplication::processEvents();
    const QImage shot = info->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 3).rgb(), kSnackGreen.rgb());
}

INSTANTIATE_TEST_SUITE_P(Themes, SnackBarTest,
                         ::testing::Values(BarCase{"light_narrow", &korvanLightTheme, 360},
                                           BarCase{"dark_narrow", &korvanDarkTheme, 360},
                                           BarCase{"light_wide", &korvanLightTheme, 1400},
                                           BarCase{"dark_wide", &korvanDarkTheme, 1400}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace korvan

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme.h"
#include "core/time/manual_clock.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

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
    // Other colours are the caller's to choose, deepened where the white text would not read on them.
    for (const QColor &asked : {kSnackGreen, kSnackBlue, QColor(0xFF323232)}) {
        SCOPED_TRACE(asked.name().toStdString());
        SnackBar *info = SnackBar::show(&window, u"Fatto"_s, asked);
        QApplication::processEvents();
        const QImage shot = info->grab().toImage();
        const QColor fill = shot.pixelColor(shot.width() / 2, 3);
        EXPECT_GE(contrastRatio(fill, Qt::white), 4.5);
        EXPECT_NEAR(fill.hue(), asked.hue(), 2);
        if (contrastRatio(asked, Qt::white) >= 4.5) {
            EXPECT_EQ(fill.rgb(), asked.rgb());
        }
    }
}

// A bar with a lead shows it before its text, centred on the bar's height, in the text's colour; the text
// moves right to make room and still fits whole.
TEST_P(SnackBarTest, ShowsItsIconOrSpinnerBeforeTheText)
{
    SnackBar *done = SnackBar::show(&window, kLongFailure, QColor(0xFF388E3C), SnackBarLead{.icon = KorvanIcon::check});
    QApplication::processEvents();
    const auto *icon = qobject_cast<const QLabel *>(done->lead());
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_TRUE(done->rect().contains(icon->geometry()));
    EXPECT_NEAR(icon->geometry().center().y(), done->rect().center().y(), 1);
    EXPECT_EQ(icon->pixmap().toImage(), korvanIconPixmap(KorvanIcon::check, icon->width(), Qt::white).toImage());
    const QImage shot = done->grab().toImage();
    int inked = 0;
    for (int x = icon->geometry().left(); x <= icon->geometry().right(); ++x) {
        for (int y = icon->geometry().top(); y <= icon->geometry().bottom(); ++y)
            inked += shot.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    }
    EXPECT_GT(inked, 10) << "the check is drawn";
    const QFontMetrics metrics(done->font());
    const int textWidth = done->width() - icon->geometry().right() - 16;
    const QRect text = metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, kLongFailure);
    EXPECT_GE(done->height(), text.height() + 28);

    SnackBar *waiting = SnackBar::show(&window, u"Attendere..."_s, QColor(0xFF323232), SnackBarLead{.spinner = true});
    QApplication::processEvents();
    const auto *spinner = qobject_cast<const ProgressSpinner *>(waiting->lead());
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isSpinning());
    EXPECT_TRUE(waiting->rect().contains(spinner->geometry()));

    EXPECT_EQ(SnackBar::show(&window, u"Solo testo"_s, kSnackGreen)->lead(), nullptr);
}

// The window's own bar sits at the top, in the theme's error colour, beside the page's bar at the bottom: neither
// replaces the other, both are whole inside the window, and the top one lets the clicks through to what it covers.
TEST_P(SnackBarTest, TheWindowsOwnBarAtTheTopLeavesThePagesBarInSight)
{
    const auto clock = std::make_shared<ManualClock>();
    SnackBar *page = SnackBar::show(&window, kLongFailure, kSnackRed);
    SnackBar *own = SnackBar::showOnTop(&window, u"Un salvataggio non è arrivato"_s, kSnackRed, 8s, clock);
    QApplication::processEvents();
    EXPECT_EQ(SnackBar::current(&window), page);
    EXPECT_EQ(SnackBar::current(&window, SnackBar::Edge::top), own);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(window.rect().contains(own->geometry()));
    EXPECT_LT(own->geometry().bottom(), page->geometry().top());
    EXPECT_LT(own->geometry().top(), window.height() / 2);
    EXPECT_TRUE(own->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(page->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QImage shot = own->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 3).rgb(), GetParam().theme().scheme.error.rgb());

    SnackBar *again = SnackBar::showOnTop(&window, u"Di nuovo"_s, kSnackRed, 8s, clock);
    QApplication::processEvents();
    EXPECT_EQ(SnackBar::current(&window, SnackBar::Edge::top), again);
    EXPECT_EQ(SnackBar::current(&window), page) << "a new top bar replaced the page's";
    clock->advance(8s);
    QApplication::processEvents();
    EXPECT_EQ(SnackBar::current(&window, SnackBar::Edge::top), nullptr) << "gone in its time";
}

// A bar's time runs from when it shows: one opened over a window that is not on the screen yet is read for its whole
// time once the window shows.
TEST_P(SnackBarTest, StaysItsWholeTimeFromWhenItShows)
{
    const auto clock = std::make_shared<ManualClock>();
    QWidget unseen;
    applyKorvanTheme(unseen, GetParam().theme());
    unseen.resize(GetParam().windowWidth, 640);
    for (const SnackBar::Edge edge : {SnackBar::Edge::top, SnackBar::Edge::bottom}) {
        SnackBar *bar = edge == SnackBar::Edge::top
                            ? SnackBar::showOnTop(&unseen, u"Un salvataggio non è arrivato"_s, kSnackRed, 8s, clock)
                            : SnackBar::show(&unseen, kLongFailure, kSnackRed, 8s, clock);
        clock->advance(8s);
        QApplication::processEvents();
        ASSERT_EQ(SnackBar::current(&unseen, edge), bar) << "gone before it ever showed";

        unseen.show();
        clock->advance(7s);
        QApplication::processEvents();
        EXPECT_EQ(SnackBar::current(&unseen, edge), bar) << "gone 7 s after it showed";
        clock->advance(1s);
        QApplication::processEvents();
        EXPECT_EQ(SnackBar::current(&unseen, edge), nullptr) << "still there 8 s after it showed";
        unseen.hide();
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, SnackBarTest,
                         ::testing::Values(BarCase{"light_narrow", &korvanLightTheme, 360},
                                           BarCase{"dark_narrow", &korvanDarkTheme, 360},
                                           BarCase{"light_wide", &korvanLightTheme, 1400},
                                           BarCase{"dark_wide", &korvanDarkTheme, 1400}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace korvan

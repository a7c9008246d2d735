#include "core/time/manual_clock.h"
#include "core/widgets/floating_button.h"
#include "core/widgets/snack_bar.h"

#include <QApplication>
#include <QPushButton>
#include <QStackedLayout>

#include <functional>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

constexpr int kMargin = FloatingButtonPlacement::kStandardMargin;

// A page filling its window, with its floating button; the window is where snack bars appear.
struct PageWithButton
{
    PageWithButton(int width, int height)
    {
        window.resize(width, height);
        page = new QWidget(&window);
        page->setGeometry(0, 0, width, height);
        button = new QPushButton(u"Nuovo Task"_s, page);
        FloatingButtonPlacement::keepOnTop(button, page);
        window.show();
        QApplication::processEvents();
    }

    QWidget window;
    QWidget *page = nullptr;
    QPushButton *button = nullptr;
};

TEST(FloatingButtonPlacement, SitsAtTheBottomRightAndRisesAboveASnackBarWhileItIsShown)
{
    // The narrowest window, where the bar spans the width, and a wide one, where it is centred and
    // narrower than the page yet still reaches under the button.
    for (const int width : {360, 1280}) {
        SCOPED_TRACE(width);
        PageWithButton shown(width, 700);
        const QRect resting = shown.button->geometry();
        EXPECT_EQ(resting.right(), width - kMargin - 1);
        EXPECT_EQ(resting.bottom(), 700 - kMargin - 1);

        const auto clock = std::make_shared<ManualClock>();
        SnackBar *bar = SnackBar::show(shown.page, u"Task salvato"_s, kSnackGreen, 4s, clock);
        QApplication::processEvents();
        if (bar->geometry().intersects(resting))
            EXPECT_LT(shown.button->geometry().bottom(), bar->geometry().top());
        else
            EXPECT_EQ(shown.button->geometry(), resting);

        // The window grows under the bar: the button follows the bar it moves with.
        shown.window.resize(width, 800);
        shown.page->resize(width, 800);
        QApplication::processEvents();
        EXPECT_FALSE(shown.button->geometry().intersects(bar->geometry()));

        clock->advance(4s);
        QApplication::processEvents();
        EXPECT_EQ(shown.button->geometry().bottom(), 800 - kMargin - 1);
    }
}

// What a page's content may do once the page is shown, each of which puts a widget above its siblings.
struct ContentChange
{
    const char *name;
    std::function<void(QWidget &page, QStackedLayout &pages)> change;
};

TEST(FloatingButtonPlacement, StaysWhereAMouseReachesItWhateverThePagesContentDoesLater)
{
    const std::vector<ContentChange> changes{
        {"a stacked layout turns to another page", [](QWidget &, QStackedLayout &pages) { pages.setCurrentIndex(1); }},
        {"a widget is added to the page",
         [](QWidget &page, QStackedLayout &) {
             auto *board = new QWidget(&page);
             board->setGeometry(page.rect());
             board->show();
         }},
        {"a widget of the page is raised",
         [](QWidget &page, QStackedLayout &) { page.findChild<QWidget *>(u"cover"_s)->raise(); }},
    };
    for (const ContentChange &change : changes) {
        SCOPED_TRACE(change.name);
        QWidget window;
        window.resize(800, 600);
        auto *page = new QWidget(&window);
        page->setGeometry(window.rect());
        // The content fills the page under the button, with a background that lets the button show through.
        auto *pages = new QStackedLayout(page);
        pages->addWidget(new QWidget(page));
        pages->addWidget(new QWidget(page));
        auto *cover = new QWidget(page);
        cover->setObjectName(u"cover"_s);
        cover->setGeometry(page->rect());
        auto *button = new QPushButton(u"Nuova Nota"_s, page);
        FloatingButtonPlacement::keepOnTop(button, page);
        window.show();
        QApplication::processEvents();

        change.change(*page, *pages);
        QApplication::processEvents();
        EXPECT_EQ(window.childAt(button->geometry().center()), button);
    }
}

} // namespace
} // namespace korvan

#include "first_frame_probe.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace korvan::host {
namespace {

// The program's window is covered whole by its content, so the window itself is never painted: its first frame
// is its children's, and the start-up benchmark must see it then.
TEST(FirstFrameProbe, AWindowCoveredByItsContentHasItsFirstFrameWhenTheContentIsPainted)
{
    QWidget window;
    window.resize(320, 200);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(&window);
    content->setAttribute(Qt::WA_OpaquePaintEvent);
    content->setAutoFillBackground(true);
    column->addWidget(content);
    bool framed = false;
    onFirstFrame(window, [&framed] { framed = true; });
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&framed] { return framed; }, 3000));
}

// The program's memory is read once its session loaded, which its signed-in home shows: the home's first frame is
// stamped after the window's own, and a home that never comes is told apart from one that did.
TEST(FirstFrameProbe, TheReadyPageIsStampedAtItsOwnFirstFrameOrNeverWhenItDoesNotCome)
{
    qputenv("KORVAN_STARTUP_SETTLE_MS", "1");
    for (const bool homeComes : {true, false}) {
        QWidget window;
        window.resize(320, 200);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(new QLabel(QStringLiteral("Caricamento"), &window));
        std::optional<StartupStamps> settled;
        afterReadySettled(window, QStringLiteral("homePage"), std::chrono::milliseconds(300),
                          [&settled](StartupStamps stamps) { settled = stamps; });
        window.show();
        qint64 homeShownAtUs = 0;
        if (homeComes) {
            QTest::qWait(50);
            auto *home = new QWidget(&window);
            home->setObjectName(QStringLiteral("homePage"));
            (new QVBoxLayout(home))->addWidget(new QLabel(QStringLiteral("Dashboard"), home));
            column->addWidget(home);
            homeShownAtUs = monotonicMicroseconds();
            home->show();
        }
        ASSERT_TRUE(QTest::qWaitFor([&settled] { return settled.has_value(); }, 3000)) << homeComes;
        EXPECT_GT(settled->firstFrameAtUs, 0);
        if (homeComes)
            EXPECT_GE(settled->readyAtUs, homeShownAtUs);
        else
            EXPECT_EQ(settled->readyAtUs, 0);
    }
    qunsetenv("KORVAN_STARTUP_SETTLE_MS");
}

} // namespace
} // namespace korvan::host

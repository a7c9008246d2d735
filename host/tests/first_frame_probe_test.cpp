#include "first_frame_probe.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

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

} // namespace
} // namespace korvan::host

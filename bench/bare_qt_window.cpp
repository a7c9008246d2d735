// The reference of the start-up benchmark: a bare Qt Widgets window of the program's size, reporting its
// first painted frame and its resident memory exactly as the program's test build does.
#include "first_frame_probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    using namespace korvan::host;
    const qint64 mainStartedAtUs = monotonicMicroseconds();
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1280, 720);
    // Its first frame is all it ever shows: it is ready then.
    afterReadySettled(window, QString(), std::chrono::milliseconds::zero(), [mainStartedAtUs](StartupStamps stamps) {
        printStartupReport(stamps, mainStartedAtUs);
        QApplication::quit();
    });
    window.show();
    return QApplication::exec();
}

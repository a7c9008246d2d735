#include "startup_probe.h"

#include "top_level_window.h"

#include <QCoreApplication>
#include <QPointer>

namespace korvan::host {

void armStartupProbe(TopLevelWindow &window, qint64 mainStartedAtUs)
{
    const bool report = qEnvironmentVariableIsSet("KORVAN_STARTUP_REPORT");
    const QString screenshot = qEnvironmentVariable("KORVAN_SCREENSHOT");
    if (!report && screenshot.isEmpty())
        return;
    const QPointer<TopLevelWindow> target = &window;
    afterFirstFrameSettled(window, [target, mainStartedAtUs, report, screenshot](qint64 firstFrameAtUs) {
        if (report)
            printStartupReport(firstFrameAtUs, mainStartedAtUs);
        if (!screenshot.isEmpty() && target)
            target->grab().save(screenshot);
        QCoreApplication::quit();
    });
}

} // namespace korvan::host

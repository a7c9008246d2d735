#include "startup_probe.h"

#include "top_level_window.h"

#include <QCoreApplication>
#include <QPointer>

namespace korvan::host {

namespace {

// Far beyond a session load against the local stack, within the start-up benchmark's wait for the report.
constexpr std::chrono::seconds kHomeLimit(20);

} // namespace

void armStartupProbe(TopLevelWindow &window, qint64 mainStartedAtUs)
{
    const bool report = qEnvironmentVariableIsSet("KORVAN_STARTUP_REPORT");
    const QString screenshot = qEnvironmentVariable("KORVAN_SCREENSHOT");
    if (!report && screenshot.isEmpty())
        return;
    const QPointer<TopLevelWindow> target = &window;
    // A report is read once the session loaded, which the signed-in home's first frame shows; a screenshot
    // pictures whatever the start shows.
    const QString readyPage = report ? QStringLiteral("homePage") : QString();
    afterReadySettled(window, readyPage, kHomeLimit,
                      [target, mainStartedAtUs, report, screenshot](StartupStamps stamps) {
                          if (report)
                              printStartupReport(stamps, mainStartedAtUs);
                          if (!screenshot.isEmpty() && target)
                              target->grab().save(screenshot);
                          QCoreApplication::quit();
                      });
}

} // namespace korvan::host

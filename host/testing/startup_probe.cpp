#include "startup_probe.h"

#include "top_level_window.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace korvan::host {

namespace {

// Long enough for the session load of a start-up to settle against the local stack.
constexpr auto kSettleTime = std::chrono::seconds(3);

} // namespace

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

void armStartupProbe(TopLevelWindow &window, const QElapsedTimer &sinceStart)
{
    const bool report = qEnvironmentVariableIsSet("KORVAN_STARTUP_REPORT");
    const QString screenshot = qEnvironmentVariable("KORVAN_SCREENSHOT");
    if (!report && screenshot.isEmpty())
        return;
    const QPointer<TopLevelWindow> target = &window;
    QObject::connect(
        &window, &TopLevelWindow::shown, &window,
        [target, sinceStart, report, screenshot] {
            const qint64 firstFrame = sinceStart.elapsed();
            QTimer::singleShot(kSettleTime, target, [target, firstFrame, report, screenshot] {
                if (report)
                    std::fprintf(stderr, "korvan-startup first_frame_ms=%lld resident_kb=%ld\n",
                                 static_cast<long long>(firstFrame), residentKilobytes());
                if (!screenshot.isEmpty())
                    target->grab().save(screenshot);
                QCoreApplication::quit();
            });
        },
        Qt::SingleShotConnection);
}

} // namespace korvan::host

#include "first_frame_probe.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace korvan::host {

namespace {

// Long enough for the session load of a start-up to settle against the local stack; a profiler that slows the
// program down many times over sets KORVAN_STARTUP_SETTLE_MS longer.
std::chrono::milliseconds settleTime()
{
    bool set = false;
    const int ms = qEnvironmentVariableIntValue("KORVAN_STARTUP_SETTLE_MS", &set);
    return set && ms > 0 ? std::chrono::milliseconds(ms) : std::chrono::seconds(3);
}

// Watches every widget of the window: a window whose children cover it whole is never painted itself, and
// its first frame is its children's.
class FirstPaintWatch final : public QObject
{
public:
    FirstPaintWatch(QWidget &window, std::function<void()> painted)
        : QObject(&window), m_window(&window), m_painted(std::move(painted))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType() ||
            static_cast<QWidget *>(watched)->window() != m_window)
            return false;
        qApp->removeEventFilter(this);
        // The window's frame goes to the platform once every widget of it has painted, within the event
        // that painted it; a zero timer fires after that event ends.
        QTimer::singleShot(0, this, [this] {
            m_painted();
            deleteLater();
        });
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_painted;
};

} // namespace

qint64 monotonicMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void onFirstFrame(QWidget &window, std::function<void()> painted)
{
    new FirstPaintWatch(window, std::move(painted));
}

void afterFirstFrameSettled(QWidget &window, std::function<void(qint64 firstFrameAtUs)> settled)
{
    const QPointer<QWidget> target = &window;
    onFirstFrame(window, [target, settled = std::move(settled)] {
        const qint64 at = monotonicMicroseconds();
        QTimer::singleShot(settleTime(), target, [at, settled] { settled(at); });
    });
}

void printStartupReport(qint64 firstFrameAtUs, qint64 mainStartedAtUs)
{
    std::fprintf(stderr, "korvan-startup first_frame_at_us=%lld first_frame_ms=%lld resident_kb=%ld\n",
                 static_cast<long long>(firstFrameAtUs),
                 static_cast<long long>((firstFrameAtUs - mainStartedAtUs) / 1000), residentKilobytes());
}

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

} // namespace korvan::host

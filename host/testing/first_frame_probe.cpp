#include "first_frame_probe.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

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

// Whether the widget is the page of that name or lies inside it; every widget is inside an unnamed page.
bool onPage(const QWidget &widget, const QString &page)
{
    if (page.isEmpty())
        return true;
    for (const QWidget *holder = &widget; holder; holder = holder->parentWidget())
        if (holder->objectName() == page)
            return true;
    return false;
}

// Watches every widget of the window (of its page, when one is named): a window whose children cover it whole
// is never painted itself, and its first frame is its children's.
class FirstPaintWatch final : public QObject
{
public:
    FirstPaintWatch(QWidget &window, QString page, std::function<void()> painted)
        : QObject(&window), m_window(&window), m_page(std::move(page)), m_painted(std::move(painted))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() != m_window || !onPage(*widget, m_page))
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
    QString m_page;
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
    onFirstFrameOf(window, QString(), std::move(painted));
}

void onFirstFrameOf(QWidget &window, const QString &page, std::function<void()> painted)
{
    new FirstPaintWatch(window, page, std::move(painted));
}

void afterReadySettled(QWidget &window, const QString &readyPage, std::chrono::milliseconds readyLimit,
                       std::function<void(StartupStamps)> settled)
{
    // The ready page is watched from the start: it may be the window's very first frame.
    struct Start
    {
        StartupStamps stamps;
        bool framed = false;
        bool readyOrLate = false;
        bool settling = false;
    };
    const auto start = std::make_shared<Start>();
    const QPointer<QWidget> target = &window;
    const auto settleOnceBoth = [start, target, settled = std::move(settled)] {
        if (!start->framed || !start->readyOrLate || std::exchange(start->settling, true))
            return;
        QTimer::singleShot(settleTime(), target, [start, settled] { settled(start->stamps); });
    };
    onFirstFrame(window, [start, settleOnceBoth, stampsReady = readyPage.isEmpty()] {
        start->stamps.firstFrameAtUs = monotonicMicroseconds();
        start->framed = true;
        if (stampsReady) {
            start->stamps.readyAtUs = start->stamps.firstFrameAtUs;
            start->readyOrLate = true;
        }
        settleOnceBoth();
    });
    if (readyPage.isEmpty())
        return;
    onFirstFrameOf(window, readyPage, [start, settleOnceBoth] {
        if (start->readyOrLate)
            return;
        start->stamps.readyAtUs = monotonicMicroseconds();
        start->readyOrLate = true;
        settleOnceBoth();
    });
    QTimer::singleShot(readyLimit, target, [start, settleOnceBoth] {
        start->readyOrLate = true;
        settleOnceBoth();
    });
}

void printStartupReport(const StartupStamps &stamps, qint64 mainStartedAtUs)
{
    std::fprintf(stderr, "korvan-startup first_frame_at_us=%lld first_frame_ms=%lld ready_at_us=%lld resident_kb=%ld\n",
                 static_cast<long long>(stamps.firstFrameAtUs),
                 static_cast<long long>((stamps.firstFrameAtUs - mainStartedAtUs) / 1000),
                 static_cast<long long>(stamps.readyAtUs), residentKilobytes());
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

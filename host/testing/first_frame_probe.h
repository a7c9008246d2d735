#pragma once

#include <QWidget>

#include <chrono>
#include <functional>

namespace korvan::host {

// What the start-up benchmark reads from a program it started, printed on the standard error as
//   korvan-startup first_frame_at_us=<steady clock> first_frame_ms=<since main> ready_at_us=<steady clock, 0 when
//   never> resident_kb=<kB>
// The steady clock is the system's monotonic one, shared by every process, so the benchmark can count from
// the moment it started the process rather than from the program's own main().
// Microseconds of the system's monotonic clock.
[[nodiscard]] qint64 monotonicMicroseconds();

// Calls `painted` once, when the window's first frame has been painted and handed to the platform: the
// first paint of the window, then the end of the event that flushed it.
void onFirstFrame(QWidget &window, std::function<void()> painted);

// Calls `painted` once, when a widget of the window that is the page named `page` or lies inside it has been
// painted and handed to the platform.
void onFirstFrameOf(QWidget &window, const QString &page, std::function<void()> painted);

// When a start reached its stages, on the monotonic clock: its first frame, and the first frame of the page
// that shows it ready (the program's signed-in home); 0 for a stage never reached.
struct StartupStamps
{
    qint64 firstFrameAtUs = 0;
    qint64 readyAtUs = 0;
};

// Stamps the window's first frame and the first frame of its page `readyPage` (the first frame itself when the
// name is empty), then calls `settled` with both once the program has had the time to settle after them. A page
// not painted within `readyLimit` of the start keeps a ready stamp of 0, and the program settles all the same.
void afterReadySettled(QWidget &window, const QString &readyPage, std::chrono::milliseconds readyLimit,
                       std::function<void(StartupStamps)> settled);

// Prints the report, with the resident memory of now.
void printStartupReport(const StartupStamps &stamps, qint64 mainStartedAtUs);

// The process's resident memory in kB (0 where the platform does not say).
[[nodiscard]] long residentKilobytes();

} // namespace korvan::host

#pragma once

#include <QWidget>

#include <functional>

namespace korvan::host {

// What the start-up benchmark reads from a program it started, printed on the standard error as
//   korvan-startup first_frame_at_us=<steady clock> first_frame_ms=<since main> resident_kb=<kB>
// The steady clock is the system's monotonic one, shared by every process, so the benchmark can count from
// the moment it started the process rather than from the program's own main().
// Microseconds of the system's monotonic clock.
[[nodiscard]] qint64 monotonicMicroseconds();

// Calls `painted` once, when the window's first frame has been painted and handed to the platform: the
// first paint of the window, then the end of the event that flushed it.
void onFirstFrame(QWidget &window, std::function<void()> painted);

// Stamps the window's first frame, then calls `settled` with that stamp once the program has had the time to
// settle (a start-up's session load against the local stack).
void afterFirstFrameSettled(QWidget &window, std::function<void(qint64 firstFrameAtUs)> settled);

// Prints the report, with the resident memory of now.
void printStartupReport(qint64 firstFrameAtUs, qint64 mainStartedAtUs);

// The process's resident memory in kB (0 where the platform does not say).
[[nodiscard]] long residentKilobytes();

} // namespace korvan::host

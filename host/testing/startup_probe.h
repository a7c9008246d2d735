#pragma once

#include <QElapsedTimer>

namespace korvan::host {

class TopLevelWindow;

// Measurement hooks of the test build of the program, for the start-up benchmark and for looking at
// the program without a desktop: KORVAN_STARTUP_REPORT=1 prints the time from start to the first
// frame and the resident memory once the application settled, then quits; KORVAN_SCREENSHOT=<file.png>
// saves the window then. Both stay idle unless their variable is set.
void armStartupProbe(TopLevelWindow &window, const QElapsedTimer &sinceStart);

// The process's resident memory in kB (0 where the platform does not say).
[[nodiscard]] long residentKilobytes();

} // namespace korvan::host

#pragma once

#include "first_frame_probe.h"

namespace korvan::host {

class TopLevelWindow;

// Measurement hooks of the test build of the program, for the start-up benchmark and for looking at
// the program without a desktop: KORVAN_STARTUP_REPORT=1 prints, once the application settled after its
// first frame, when that frame was painted and the resident memory (see first_frame_probe.h), then quits;
// KORVAN_SCREENSHOT=<file.png> saves the window then. Both stay idle unless their variable is set.
void armStartupProbe(TopLevelWindow &window, qint64 mainStartedAtUs);

} // namespace korvan::host

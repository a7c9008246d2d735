#pragma once

#include "first_frame_probe.h"

namespace korvan::host {

class TopLevelWindow;

// Measurement hooks of the test build of the program, for the start-up benchmark and for looking at
// the program without a desktop: KORVAN_STARTUP_REPORT=1 prints, once the application settled after its
// signed-in home's first frame, when its first frame and that home were painted and the resident memory (see
// first_frame_probe.h), then quits; a home not shown within 20 seconds is reported as never shown.
// KORVAN_SCREENSHOT=<file.png> saves the window once it settled after its first frame. Both stay idle unless
// their variable is set.
void armStartupProbe(TopLevelWindow &window, qint64 mainStartedAtUs);

} // namespace korvan::host

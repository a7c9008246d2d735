#pragma once

#include <functional>

namespace korvan::host {

class TopLevelWindow;

// Called once the window exists and before the event loop starts; the test build of the program
// attaches its driver and measurements here.
using WindowReady = std::function<void(TopLevelWindow &window)>;

// Everything the korvan program does once its application object exists: hands a link to the copy
// already running or becomes the running one, opens the window with the application and runs the
// event loop. Returns the process exit code.
[[nodiscard]] int runKorvanProgram(const WindowReady &windowReady = {});

} // namespace korvan::host

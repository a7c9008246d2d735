#pragma once

#include <QtGlobal>

#include <chrono>

namespace korvan::testing {

// The threads this process runs now, as the system lists them.
[[nodiscard]] qsizetype threadsOfThisProcess();

// Whether the process is back to at most `count` threads within the time given. A thread Qt has joined may
// take a moment more to leave the system's list. It sleeps between looks rather than running an event loop
// (as waitUntil does): it is asked once the application is gone.
[[nodiscard]] bool threadsFallTo(qsizetype count, std::chrono::milliseconds within = std::chrono::seconds(5));

} // namespace korvan::testing

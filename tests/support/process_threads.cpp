/*
 * Counts the threads of the process as the entries of /proc/self/task, where Linux keeps one
 * directory for each, and polls that count against a limit.
 */
#include "process_threads.h"

#include <QDir>

#include <thread>

namespace korvan::testing {

qsizetype threadsOfThisProcess()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

bool threadsFallTo(qsizetype count, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    // The count is taken before the deadline is looked at, so even a wait of 0 checks once.
    while (threadsOfThisProcess() > count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace korvan::testing

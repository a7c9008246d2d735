/*
 * Counts attempts per key in a table under one mutex, dropping ended windows when the table
 * reaches its sweep mark.
 */
#include "common/rate_limiter.h"

namespace korvan::gateway {

std::optional<qint64> RateLimiter::take(const QString &key, int allowed, std::chrono::seconds window,
                                        Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    if (m_windows.size() >= m_sweepAt)
        dropPassedWindows(now);
    Window &current = m_windows[key];
    // A key just inserted has zero hits, so it opens its window here like one whose window has
    // ended.
    if (current.hits == 0 || now >= current.start + current.length)
        current = Window{now, window, 0};
    ++current.hits;
    if (current.hits <= allowed)
        return std::nullopt;
    // Rounded up, so 1.2 seconds left is answered as 2.
    const auto left = std::chrono::ceil<std::chrono::seconds>(current.start + current.length - now);
    return qMax<qint64>(1, left.count());
}

void RateLimiter::dropPassedWindows(Clock::time_point now)
{
    m_windows.removeIf([now](const auto &entry) { return now >= entry.value().start + entry.value().length; });
    // Sweeping again only after the table has doubled keeps the cost per attempt constant.
    m_sweepAt = qMax<qsizetype>(1024, m_windows.size() * 2);
}

} // namespace korvan::gateway

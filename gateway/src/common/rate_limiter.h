#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>
#include <optional>

namespace korvan::gateway {

// Counts attempts per key in fixed windows, for the whole process: every worker thread and every service
// instance shares one, so a limit holds however the requests are spread. Memory stays bounded: windows that
// have passed are dropped as the table grows.
class RateLimiter final
{
public:
    using Clock = std::chrono::steady_clock;

    // Counts one attempt under `key`. Nothing when it is within `allowed` per window, else the seconds until
    // the window ends (at least 1). A refused attempt counts too, so hammering never opens the door sooner.
    [[nodiscard]] std::optional<qint64> take(const QString &key, int allowed, std::chrono::seconds window,
                                             Clock::time_point now = Clock::now());

private:
    struct Window
    {
        Clock::time_point start;
        std::chrono::seconds length;
        qint64 hits = 0;
    };
    void dropPassedWindows(Clock::time_point now);

    std::mutex m_mutex;
    QHash<QString, Window> m_windows;
    qsizetype m_sweepAt = 1024;
};

} // namespace korvan::gateway

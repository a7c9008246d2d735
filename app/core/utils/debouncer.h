#pragma once

#include "core/time/clock.h"

#include <chrono>
#include <functional>
#include <memory>

namespace korvan {

// Runs only the last of a burst of actions, once the owner has been quiet for the delay.
class Debouncer final
{
public:
    explicit Debouncer(std::chrono::milliseconds delay, const std::shared_ptr<Clock> &clock = Clock::system());

    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    // Drops the action still waiting, if any, and schedules this one after the delay.
    void run(std::function<void()> action);
    // Drops the action still waiting; the owner calls it when it closes.
    void dispose();

    [[nodiscard]] bool isPending() const { return m_timer->isActive(); }

private:
    std::chrono::milliseconds m_delay;
    std::function<void()> m_action;
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace korvan

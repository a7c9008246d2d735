#pragma once

#include <QTimer>

#include <functional>

namespace korvan {

// Runs only the last of a burst of actions, once the owner has been quiet for the delay.
class Debouncer final
{
public:
    explicit Debouncer(int delayMs);

    Debouncer(const Debouncer&) = delete;
    Debouncer &operator=(const Debouncer&) = delete;

    // Drops the action still waiting, if any, and schedules this one after the delay.
    void run(std::function<void()> action);
    // Drops the action still waiting; the owner calls it when it closes.
    void dispose();

    [[nodiscard]] bool isPending() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_action;
};

} // namespace korvan

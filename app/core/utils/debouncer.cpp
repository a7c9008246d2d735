#include "core/utils/debouncer.h"

#include <utility>

namespace korvan {

Debouncer::Debouncer(int delayMs)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        // Taken out first: the action may schedule the next one on this same debouncer.
        const std::function<void()> action = std::exchange(m_action, {});
        if (action)
            action();
    });
}

void Debouncer::run(std::function<void()> action)
{
    m_action = std::move(action);
    m_timer.start();
}

void Debouncer::dispose()
{
    m_timer.stop();
    m_action = {};
}

} // namespace korvan

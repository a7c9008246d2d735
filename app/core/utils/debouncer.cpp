#include "core/utils/debouncer.h"

#include <utility>

namespace korvan {

Debouncer::Debouncer(std::chrono::milliseconds delay, const std::shared_ptr<Clock> &clock)
    : m_delay(delay), m_timer(clock->createTimer([this] {
          // Taken out first: the action may schedule the next one on this same debouncer.
          const std::function<void()> action = std::exchange(m_action, {});
          if (action)
              action();
      }))
{
}

void Debouncer::run(std::function<void()> action)
{
    m_action = std::move(action);
    m_timer->start(m_delay);
}

void Debouncer::dispose()
{
    m_timer->stop();
    m_action = {};
}

} // namespace korvan

/*
 * Simulates time with a map of waits sorted by their end, which advance() empties from the front.
 * Timers and one-shot calls both enter it through schedule(), and a timer keeps the returned key
 * so that it can cancel its wait. Delays count on elapsed time, so changing the wall time leaves
 * them alone.
 */
#include "core/time/manual_clock.h"

namespace korvan {

// Holds the clock weakly: a timer that outlives the clock of a finished test does nothing.
class ManualClock::Timer final : public ClockTimer
{
public:
    Timer(std::weak_ptr<ManualClock *> clock, std::function<void()> onTimeout)
        : m_clock(std::move(clock)), m_onTimeout(std::move(onTimeout))
    {
    }
    ~Timer() override { stop(); }

    void start(std::chrono::milliseconds delay) override
    {
        stop();
        if (const auto clock = m_clock.lock()) {
            // The key is dropped before the call, so that the call may restart this same timer.
            m_key = (*clock)->schedule(delay, {.action = [this] {
                                           m_key.reset();
                                           // Run from a copy, because the callback may destroy
                                           // this timer and with it m_onTimeout.
                                           const std::function<void()> onTimeout = m_onTimeout;
                                           onTimeout();
                                       }});
        }
    }

    void stop() override
    {
        if (const auto clock = m_clock.lock(); clock && m_key)
            (*clock)->cancel(*m_key);
        m_key.reset();
    }

    [[nodiscard]] bool isActive() const override { return m_key.has_value() && !m_clock.expired(); }

private:
    std::weak_ptr<ManualClock *> m_clock;
    std::function<void()> m_onTimeout;
    std::optional<Key> m_key;
};

ManualClock::ManualClock(QDateTime start)
    : m_wallMs(start.toMSecsSinceEpoch()), m_self(std::make_shared<ManualClock *>(this))
{
}

// m_self is declared last and so destroyed first: a timer owned by an action still in m_waits
// finds the clock expired and leaves the map alone.
ManualClock::~ManualClock() = default;

QDateTime ManualClock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(m_wallMs);
}

std::unique_ptr<ClockTimer> ManualClock::createTimer(std::function<void()> onTimeout)
{
    return std::make_unique<Timer>(m_self, std::move(onTimeout));
}

void ManualClock::after(std::chrono::milliseconds delay, const QObject *context, std::function<void()> action)
{
    // A QPointer is null both when no context was given and when it has been destroyed; guarded
    // tells the two apart, and only the second drops the action.
    schedule(delay, {.action = std::move(action), .context = context, .guarded = context != nullptr});
}

ManualClock::Key ManualClock::schedule(std::chrono::milliseconds delay, Wait wait)
{
    // The sequence number keeps keys unique when two waits end together, and fires them in the
    // order they were started.
    const Key key{m_elapsedMs + std::max<qint64>(delay.count(), 0), m_nextSequence++};
    m_waits.emplace(key, std::move(wait));
    return key;
}

void ManualClock::cancel(const Key &key)
{
    m_waits.erase(key);
}

void ManualClock::advance(std::chrono::milliseconds step)
{
    const qint64 target = m_elapsedMs + std::max<qint64>(step.count(), 0);
    // The front is looked up anew each round because an action may add or cancel waits: a 40 ms
    // timer that restarts itself fires at 40 and 80 in a step of 100, and its wait for 120 stays.
    while (!m_waits.empty() && m_waits.begin()->first.first <= target) {
        const auto first = m_waits.begin();
        moveTo(first->first.first);
        const Wait wait = std::move(first->second);
        m_waits.erase(first);
        if (!wait.guarded || wait.context)
            wait.action();
    }
    moveTo(target);
}

void ManualClock::moveTo(qint64 elapsedMs)
{
    m_wallMs += elapsedMs - m_elapsedMs;
    m_elapsedMs = elapsedMs;
}

void ManualClock::setNow(const QDateTime &moment)
{
    m_wallMs = moment.toMSecsSinceEpoch();
}

int ManualClock::pendingCount() const
{
    return int(m_waits.size());
}

} // namespace korvan

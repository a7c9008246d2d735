/*
 * Implements the clock interface on the system time and Qt's single-shot timers, so its callbacks
 * need a running event loop.
 */
#include "core/time/clock.h"

#include <QTimer>

namespace korvan {

namespace {

class SystemTimer final : public ClockTimer
{
public:
    explicit SystemTimer(std::function<void()> onTimeout)
    {
        m_timer.setSingleShot(true);
        // The timer is also the connection's context, so destroying it breaks the connection and
        // no callback follows once the ClockTimer is gone.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(onTimeout));
    }

    void start(std::chrono::milliseconds delay) override { m_timer.start(delay); }
    void stop() override { m_timer.stop(); }
    [[nodiscard]] bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemClock final : public Clock
{
public:
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTime(); }

    [[nodiscard]] std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<SystemTimer>(std::move(onTimeout));
    }

    void after(std::chrono::milliseconds delay, const QObject *context, std::function<void()> action) override
    {
        QTimer::singleShot(delay, context, std::move(action));
    }
};

} // namespace

std::shared_ptr<Clock> Clock::system()
{
    // Built on the first call and returned again by later ones; the language runs this initialiser
    // once, even with concurrent first calls.
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace korvan

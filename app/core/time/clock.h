#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace korvan {

// A restartable single-shot timer made by a clock. Destroying it cancels what it was waiting for,
// so an owner that holds it as a member can never be called back once it is gone.
class ClockTimer
{
public:
    virtual ~ClockTimer() = default;

    // Starts the wait anew, dropping one still running.
    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
};

// The program's sense of time: what time it is and when to run something later. Code that waits or
// reads the time takes a clock, so that tests move time by hand instead of sleeping.
class Clock
{
public:
    virtual ~Clock() = default;

    [[nodiscard]] virtual QDateTime now() const = 0;
    [[nodiscard]] QDate today() const { return now().date(); }
    // A timer that calls onTimeout on the thread that created it each time its wait ends.
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) = 0;
    // Runs action once after the delay, unless the context is destroyed first.
    virtual void after(std::chrono::milliseconds delay, const QObject *context, std::function<void()> action) = 0;

    // The wall clock and Qt's timers, shared by the whole program.
    [[nodiscard]] static std::shared_ptr<Clock> system();
};

} // namespace korvan

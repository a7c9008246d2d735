#pragma once

#include "core/time/clock.h"

#include <QPointer>

#include <map>

namespace korvan {

// A clock that stands still until told to move: tests set the time and advance it, and the timers
// whose wait ends within the step fire in the order of their ends, each seeing its own moment as now.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2025, 1, 15), QTime(9, 0)));
    ~ManualClock() override;

    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) override;
    void after(std::chrono::milliseconds delay, const QObject *context, std::function<void()> action) override;

    // Moves time on by the step, firing every wait that ends within it, also those started meanwhile.
    void advance(std::chrono::milliseconds step);
    // Sets the wall time without firing anything, as a changed system clock would: running waits
    // keep the time they have left.
    void setNow(const QDateTime &moment);
    // Waits not yet ended: running timers and pending one-shot calls.
    [[nodiscard]] int pendingCount() const;

private:
    class Timer;
    struct Wait
    {
        std::function<void()> action;
        QPointer<const QObject> context;
        bool guarded = false;
    };
    // Keyed by the end of the wait and then by the order in which waits were started.
    using Key = std::pair<qint64, quint64>;

    Key schedule(std::chrono::milliseconds delay, Wait wait);
    void cancel(const Key &key);
    void moveTo(qint64 elapsedMs);

    // Waits are measured on a time that only moves forward; the wall time moves with it.
    qint64 m_elapsedMs = 0;
    qint64 m_wallMs;
    quint64 m_nextSequence = 0;
    std::map<Key, Wait> m_waits;
    std::shared_ptr<ManualClock *> m_self;
};

} // namespace korvan

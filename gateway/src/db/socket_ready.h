#pragma once

#include "common/client_hang_up.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace korvan::gateway {

// Awaits the next activation of a socket notifier and resumes the coroutine from inside that emission.
// QCoro's signal awaiter resumes through a queued call instead; a level-triggered notifier can fire again
// before that call runs, and the second, stale call would resume a coroutine that has moved on.
// The wait also ends at a deadline or when the client hangs up; co_await then yields false.
class SocketReady final
{
public:
    explicit SocketReady(QSocketNotifier *notifier, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                         const ClientHangUp *hangUp = nullptr)
        : m_notifier(notifier)
        , m_deadline(deadline)
        , m_hangUp(hangUp)
    {
    }
    // Copied before it suspends (the coroutine's await_transform takes it by value), never after.
    SocketReady(const SocketReady &) = default;
    SocketReady &operator=(const SocketReady &) = delete;
    ~SocketReady()
    {
        // Only reached without a resume when the waiting coroutine is destroyed while suspended.
        if (m_guard)
            stopListening();
    }

    bool await_ready() const noexcept { return interrupted(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_waiting = waiting;
        // Every connection has the guard as context; the guard outlives this awaiter until the event loop
        // deletes it, so a signal already on its way never reaches a destroyed frame.
        m_guard = new QObject;
        m_connections[0] = QObject::connect(m_notifier, &QSocketNotifier::activated, m_guard, [this] { finish(true); });
        if (m_hangUp)
            m_connections[1] = QObject::connect(m_hangUp, &ClientHangUp::raised, m_guard, [this] { finish(false); });
        if (!m_deadline.isForever()) {
            auto *timer = new QTimer(m_guard);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, m_guard, [this] { finish(false); });
            timer->start(std::chrono::milliseconds(qMax<qint64>(0, m_deadline.remainingTime())));
        }
    }

    bool await_resume() const noexcept { return m_ready; }

private:
    [[nodiscard]] bool interrupted() const
    {
        return (!m_deadline.isForever() && m_deadline.hasExpired()) || (m_hangUp && m_hangUp->isRaised());
    }

    void stopListening()
    {
        for (const QMetaObject::Connection &connection : m_connections)
            QObject::disconnect(connection);
        for (QTimer *timer : m_guard->findChildren<QTimer *>())
            timer->stop();
        m_guard->deleteLater();
        m_guard = nullptr;
    }

    void finish(bool ready)
    {
        if (!m_guard)
            return;
        stopListening();
        m_ready = ready;
        // The last use of this object: resuming may destroy the frame it lives in.
        m_waiting.resume();
    }

    QSocketNotifier *m_notifier;
    QDeadlineTimer m_deadline;
    const ClientHangUp *m_hangUp;
    QObject *m_guard = nullptr;
    QMetaObject::Connection m_connections[2];
    std::coroutine_handle<> m_waiting;
    bool m_ready = false;
};

} // namespace korvan::gateway

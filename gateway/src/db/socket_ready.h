#pragma once

#include "common/stop_signal.h"

#include <QObject>
#include <QSocketNotifier>

#include <coroutine>
#include <memory>

namespace korvan::gateway {

// Socket notifiers are deleted from the event loop: the coroutine a notifier resumes may finish with the
// connection while still inside that notifier's own signal.
struct NotifierDisposal
{
    void operator()(QSocketNotifier *notifier) const
    {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
};
using NotifierPtr = std::unique_ptr<QSocketNotifier, NotifierDisposal>;

// Awaits the next activation of a socket notifier and resumes the coroutine from inside that emission.
// QCoro's signal awaiter resumes through a queued call instead; a level-triggered notifier can fire again
// before that call runs, and the second, stale call would resume a coroutine that has moved on.
// The wait also ends when the stop signal is raised; co_await then yields false.
class SocketReady final
{
public:
    explicit SocketReady(QSocketNotifier *notifier, const StopSignal *stop = nullptr)
        : m_notifier(notifier), m_stop(stop)
    {
    }
    // Copied before it suspends (the coroutine's await_transform takes it by value), never after.
    SocketReady(const SocketReady &) = default;
    SocketReady &operator=(const SocketReady &) = delete;
    ~SocketReady() { stopListening(); }

    bool await_ready() const noexcept { return m_stop && m_stop->isRaised(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_waiting = waiting;
        m_ready = QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { finish(true); });
        if (m_stop)
            m_stopped = QObject::connect(m_stop, &StopSignal::raised, m_notifier, [this] { finish(false); });
    }

    bool await_resume() const noexcept { return m_arrived; }

private:
    void stopListening()
    {
        QObject::disconnect(m_ready);
        QObject::disconnect(m_stopped);
    }

    void finish(bool arrived)
    {
        stopListening();
        m_arrived = arrived;
        // The last use of this object: resuming may destroy the frame it lives in.
        m_waiting.resume();
    }

    QSocketNotifier *m_notifier;
    const StopSignal *m_stop;
    QMetaObject::Connection m_ready;
    QMetaObject::Connection m_stopped;
    std::coroutine_handle<> m_waiting;
    bool m_arrived = false;
};

} // namespace korvan::gateway

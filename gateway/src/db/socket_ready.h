#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <coroutine>

namespace korvan::gateway {

// Awaits the next activation of a socket notifier and resumes the coroutine from inside that emission.
// QCoro's signal awaiter resumes through a queued call instead; a level-triggered notifier can fire again
// before that call runs, and the second, stale call would resume a coroutine that has moved on.
class SocketReady final
{
public:
    explicit SocketReady(QSocketNotifier *notifier) : m_notifier(notifier) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_connection = QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this, waiting] {
            QObject::disconnect(m_connection);
            waiting.resume();
        });
    }

    void await_resume() const noexcept {}

private:
    QSocketNotifier *m_notifier;
    QMetaObject::Connection m_connection;
};

} // namespace korvan::gateway

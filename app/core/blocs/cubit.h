#pragma once

#include "core/blocs/launch.h"
#include "core/blocs/state_holder.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <exception>
#include <utility>

#include <qcoro/qcorotask.h>

namespace korvan {

// Logs an error that escaped a state holder's handler; the application goes on.
void logUncaught(const std::exception &error);

// Asked where a holder's coroutine goes on after it emitted, itself or inside a coroutine it awaited that ended
// without waiting: whoever the emission reached may have closed or destroyed the holder there and then. An await
// that waited needs no such question: the holder is a CoroutineOwner, whose coroutines end at an await answered
// after its end.
class HolderGuard final
{
public:
    explicit HolderGuard(StateHolder *holder) : m_holder(holder) {}
    [[nodiscard]] bool alive() const { return m_holder && !m_holder->isClosed(); }
    explicit operator bool() const { return alive(); }

private:
    QPointer<StateHolder> m_holder;
};

template<typename State>
class Cubit : public StateHolder
{
public:
    explicit Cubit(State initial, QObject *parent = nullptr) : StateHolder(parent), m_state(std::move(initial)) {}

    [[nodiscard]] const State &state() const { return m_state; }

protected:
    [[nodiscard]] HolderGuard guard() { return HolderGuard(this); }

    // Named emitState because Qt reserves `emit` as a keyword macro.
    void emitState(State next)
    {
        if (isClosed())
            return;
        if (m_emitted && next == m_state)
            return;
        m_emitted = true;
        m_state = std::move(next);
        Q_EMIT changed();
    }

private:
    State m_state;
    bool m_emitted = false;
};

// A state holder driven by events: each added event is handled to its end before the next one starts.
template<typename State, typename Event>
class Bloc : public Cubit<State>
{
public:
    using Cubit<State>::Cubit;

    void add(Event event)
    {
        if (this->isClosed())
            return;
        m_queue.push_back(std::move(event));
        if (!m_draining)
            launch(drain());
    }

protected:
    virtual QCoro::Task<> onEvent(Event event) = 0;
    // Handlers emit their own failure states; what escapes them is only logged.
    virtual void handlerFailed(const std::exception &error) { logUncaught(error); }

private:
    QCoro::Task<> drain()
    {
        const HolderGuard alive = this->guard();
        m_draining = true;
        while (alive && !m_queue.empty()) {
            Event next = std::move(m_queue.front());
            m_queue.pop_front();
            try {
                co_await onEvent(std::move(next));
            } catch (const std::exception &error) {
                // A handler that fails must not stall the events queued behind it. A holder its handler
                // closed or destroyed through an emission can no longer be asked what to do with the failure.
                if (alive)
                    handlerFailed(error);
                else
                    logUncaught(error);
            }
        }
        if (alive)
            m_draining = false;
    }

    std::deque<Event> m_queue;
    bool m_draining = false;
};

} // namespace korvan

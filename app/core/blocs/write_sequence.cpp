/*
 * Queues coroutines so that one holds the turn at a time. acquire() takes a free turn at once or
 * parks a promise in the shared Queue, and letting a Turn go finishes the promise at the front.
 * The Queue is shared by the sequence, its turns and the suspended acquires, so it outlives the
 * sequence.
 */
#include "core/blocs/write_sequence.h"

#include <QFuture>
#include <QPromise>

#include <deque>

#include <qcoro/qcorofuture.h>

namespace korvan {

struct WriteSequence::Queue
{
    bool busy = false;
    bool alive = true;
    std::deque<std::shared_ptr<QPromise<void>>> waiting;

    void release()
    {
        if (waiting.empty()) {
            busy = false;
            return;
        }
        // The turn is handed over still busy, so nobody slips in between this release and the next writer.
        const std::shared_ptr<QPromise<void>> next = waiting.front();
        // Taken off before it is finished, so a later release cannot finish the same promise
        // twice.
        waiting.pop_front();
        next->finish();
    }
};

WriteSequence::Turn::~Turn()
{
    // A moved-from turn holds no queue and so releases nothing.
    if (m_queue)
        m_queue->release();
}

WriteSequence::Turn &WriteSequence::Turn::operator=(Turn &&other) noexcept
{
    if (this != &other) {
        if (m_queue)
            m_queue->release();
        m_queue = std::move(other.m_queue);
        m_onItsWay = std::move(other.m_onItsWay);
    }
    return *this;
}

WriteSequence::WriteSequence() : m_queue(std::make_shared<Queue>()) {}

WriteSequence::~WriteSequence()
{
    // Cleared before the waiters are finished, because each one reads it on resuming to tell a
    // turn from the end of the sequence.
    m_queue->alive = false;
    for (const auto &waiter : m_queue->waiting)
        waiter->finish();
    m_queue->waiting.clear();
}

QCoro::Task<std::optional<WriteSequence::Turn>> WriteSequence::acquire()
{
    UnitsInFlight::Ticket onItsWay = UnitsInFlight::enter();
    // A copy in the coroutine frame: after the wait the sequence, and m_queue with it, may be
    // gone.
    const std::shared_ptr<Queue> queue = m_queue;
    if (!queue->busy) {
        queue->busy = true;
        co_return Turn(queue, std::move(onItsWay));
    }
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    queue->waiting.push_back(turn);
    QFuture<void> given = turn->future();
    co_await given;
    if (!queue->alive)
        co_return std::nullopt;
    co_return Turn(queue, std::move(onItsWay));
}

bool WriteSequence::busy() const
{
    return m_queue->busy;
}

} // namespace korvan

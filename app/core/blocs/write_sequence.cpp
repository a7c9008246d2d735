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
};

WriteSequence::WriteSequence() : m_queue(std::make_shared<Queue>()) {}

WriteSequence::~WriteSequence()
{
    m_queue->alive = false;
    for (const auto &waiter : m_queue->waiting)
        waiter->finish();
    m_queue->waiting.clear();
}

QCoro::Task<bool> WriteSequence::acquire()
{
    const std::shared_ptr<Queue> queue = m_queue;
    if (!queue->busy) {
        queue->busy = true;
        co_return true;
    }
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    queue->waiting.push_back(turn);
    QFuture<void> given = turn->future();
    co_await given;
    // The turn is handed over still busy, so nobody slips in between the release and this caller.
    co_return queue->alive;
}

void WriteSequence::release()
{
    if (m_queue->waiting.empty()) {
        m_queue->busy = false;
        return;
    }
    const std::shared_ptr<QPromise<void>> next = m_queue->waiting.front();
    m_queue->waiting.pop_front();
    next->finish();
}

bool WriteSequence::busy() const
{
    return m_queue->busy;
}

} // namespace korvan

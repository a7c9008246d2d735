#pragma once

#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace korvan {

// Lets awaited writes of one record run one after another: a write that asks for its turn while another
// runs waits until that one has released it, in the order the turns were asked for. Two writes of the same
// record in flight at once could otherwise land in either order and leave the older one stored.
class WriteSequence final
{
public:
    WriteSequence();
    ~WriteSequence();
    WriteSequence(const WriteSequence &) = delete;
    WriteSequence &operator=(const WriteSequence &) = delete;

    // True once it is the caller's turn; false when the sequence was destroyed while the caller waited, and
    // then the caller must touch nothing of its owner. A caller that got its turn must release it.
    [[nodiscard]] QCoro::Task<bool> acquire();
    void release();
    [[nodiscard]] bool busy() const;

private:
    struct Queue;
    std::shared_ptr<Queue> m_queue;
};

} // namespace korvan

#pragma once

#include "core/lifecycle/units_in_flight.h"

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvan {

// Lets awaited writes of one record run one after another: a write that asks for its turn while another
// runs waits until that one has ended, in the order the turns were asked for. Two writes of the same
// record in flight at once could otherwise land in either order and leave the older one stored. A write is on
// its way (core/lifecycle/units_in_flight.h) from the moment it asks for its turn until it hands the turn back,
// waiting included: the turn goes to the next write a moment after the one before it ended.
class WriteSequence final
{
    struct Queue;

public:
    // Held while the write runs; letting it go hands the turn to the next waiting write, also when the
    // sequence's owner is gone by then.
    class Turn final
    {
    public:
        Turn(Turn &&other) noexcept = default;
        // Gives up the turn held before taking the other's.
        Turn &operator=(Turn &&other) noexcept;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn();

    private:
        friend class WriteSequence;
        Turn(std::shared_ptr<Queue> queue, UnitsInFlight::Ticket onItsWay)
            : m_queue(std::move(queue)), m_onItsWay(std::move(onItsWay))
        {
        }
        std::shared_ptr<Queue> m_queue;
        // Handed back after the turn, so that the next write holds its own ticket before this one ends.
        UnitsInFlight::Ticket m_onItsWay;
    };

    WriteSequence();
    ~WriteSequence();
    WriteSequence(const WriteSequence &) = delete;
    WriteSequence &operator=(const WriteSequence &) = delete;

    // The caller's turn once the writes before it have ended; none when the sequence was destroyed while
    // the caller waited, and then the caller must touch nothing of its owner.
    [[nodiscard]] QCoro::Task<std::optional<Turn>> acquire();
    [[nodiscard]] bool busy() const;

private:
    std::shared_ptr<Queue> m_queue;
};

} // namespace korvan

#pragma once

#include "core/lifecycle/units_in_flight.h"
#include "core/time/clock.h"
#include "core/utils/debouncer.h"

#include <chrono>
#include <functional>
#include <memory>

namespace korvan {

// A save held back until the user pauses: typed text, written once the typing stops. From the first change it
// holds it is on its way (core/lifecycle/units_in_flight.h), as a save already sent is, so that the program closed
// or signed out within the pause waits for the save to be sent instead of ending with the text unwritten.
class DebouncedSave final
{
public:
    explicit DebouncedSave(std::chrono::milliseconds pause, const std::shared_ptr<Clock> &clock = Clock::system());

    DebouncedSave(const DebouncedSave &) = delete;
    DebouncedSave &operator=(const DebouncedSave &) = delete;

    // Drops the save still waiting, if any, and holds this one until the pause.
    void run(std::function<void()> save);
    // Drops the save still waiting: the owner wrote its changes by other means, or dropped them.
    void dispose();

    [[nodiscard]] bool isPending() const { return m_pause.isPending(); }

private:
    Debouncer m_pause;
    UnitsInFlight::Ticket m_onItsWay;
};

} // namespace korvan

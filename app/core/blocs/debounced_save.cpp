#include "core/blocs/debounced_save.h"

#include <utility>

namespace korvan {

DebouncedSave::DebouncedSave(std::chrono::milliseconds pause, const std::shared_ptr<Clock> &clock)
    : m_pause(pause, clock)
{
}

void DebouncedSave::run(std::function<void()> save)
{
    if (!m_pause.isPending())
        m_onItsWay = UnitsInFlight::enter();
    m_pause.run([this, save = std::move(save)] {
        // Handed back only once the save has started, so that its own writes are counted before the wait ends.
        const UnitsInFlight::Ticket started = std::exchange(m_onItsWay, UnitsInFlight::Ticket());
        save();
    });
}

void DebouncedSave::dispose()
{
    m_pause.dispose();
    m_onItsWay = UnitsInFlight::Ticket();
}

} // namespace korvan

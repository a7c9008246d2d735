#pragma once

#include <QObject>

#include <memory>

namespace korvan {

// The units of work on their way (core/blocs/unit_of_work.h), counted for the whole run: the program waits for
// them before it closes, so that no write, notice or print of a save is dropped with the window.
class UnitsInFlight final : public QObject
{
    Q_OBJECT
public:
    // Held by a unit for as long as it runs; the last ticket handed back says that all of them ended.
    class Ticket final
    {
    public:
        Ticket() = default;
        explicit Ticket(std::shared_ptr<UnitsInFlight> units);
        ~Ticket();
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;

    private:
        std::shared_ptr<UnitsInFlight> m_units;
    };

    // A ticket of the registry's tracker; an empty one where the registry has none (a holder tested alone).
    [[nodiscard]] static Ticket enter();

    [[nodiscard]] int count() const { return m_count; }

Q_SIGNALS:
    // The last unit on its way ended: nothing is left to wait for.
    void allEnded();

private:
    int m_count = 0;
};

} // namespace korvan

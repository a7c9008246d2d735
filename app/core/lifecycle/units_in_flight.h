#pragma once

#include <supabase/http.h>

#include <QObject>

#include <memory>

namespace supabase {
class Client;
}

namespace korvan {

// The work on its way, counted for the whole run: every write to the data the backend client sends, from its
// sending until its answer, and every save of the kit's holders from its first step until its last (a unit of work,
// core/blocs/unit_of_work.h; a record form's save, core/blocs/form_cubit.h; a write sequence's turn,
// core/blocs/write_sequence.h; a save held back for a pause, core/blocs/debounced_save.h), so that a save of several
// steps does not look ended between two of them. The program waits for it before it closes or
// signs out (core/root/program_closer.h), so that no write, notice or print of a save is dropped with the window
// or the session. Only those pieces of the kit take tickets: a feature's save counts by being made of them.
class UnitsInFlight final : public QObject, public supabase::WriteWatcher
{
    Q_OBJECT
public:
    // Held for as long as a save runs; the last ticket handed back says that all of the work ended.
    class Ticket final
    {
    public:
        Ticket() = default;
        explicit Ticket(std::shared_ptr<UnitsInFlight> units);
        ~Ticket();
        Ticket(Ticket &&other) noexcept = default;
        Ticket &operator=(Ticket &&other) noexcept;
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;

    private:
        std::shared_ptr<UnitsInFlight> m_units;
    };

    // The count of a run over its backend client, which tells it of every write it sends.
    [[nodiscard]] static std::shared_ptr<UnitsInFlight> over(supabase::Client &client);

    // A ticket of the registry's count; an empty one where the registry has none (a holder tested alone).
    [[nodiscard]] static Ticket enter();

    [[nodiscard]] int count() const { return m_count; }

    void writeSent() override;
    void writeEnded() override;

Q_SIGNALS:
    // The last of the work on its way ended: nothing is left to wait for.
    void allEnded();

private:
    void began();
    void ended();

    int m_count = 0;
};

} // namespace korvan

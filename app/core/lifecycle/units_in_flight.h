#pragma once

#include <supabase/http.h>

#include <QObject>

#include <exception>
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
// Each piece also says whether it ended in failure (a write refused, or not answered in time; a save that threw
// or did not store its record), so that the program stays open over a save that did not arrive whichever page
// started it, and that page shows its failure holding its edits.
class UnitsInFlight final : public QObject, public supabase::WriteWatcher
{
    Q_OBJECT
public:
    // Held for as long as a save runs; the last ticket handed back says that all of the work ended. A ticket let go
    // by an exception on its way out, or told that its save failed, ends in failure.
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

        // The save ended without storing what it was for, though nothing was thrown.
        void failed() { m_failed = true; }

    private:
        void end();

        std::shared_ptr<UnitsInFlight> m_units;
        // Exceptions already on their way out when the ticket was taken: only one more ends it in failure.
        int m_exceptionsBefore = std::uncaught_exceptions();
        bool m_failed = false;
    };

    // The count of a run over its backend client, which tells it of every write it sends.
    [[nodiscard]] static std::shared_ptr<UnitsInFlight> over(supabase::Client &client);

    // A ticket of the registry's count; an empty one where the registry has none (a holder tested alone).
    [[nodiscard]] static Ticket enter();

    [[nodiscard]] int count() const { return m_count; }
    // How many units of the run ended in failure so far.
    [[nodiscard]] int failures() const { return m_failures; }

    void writeSent() override;
    void writeEnded(bool succeeded) override;

Q_SIGNALS:
    // The last of the work on its way ended: nothing is left to wait for.
    void allEnded();
    // A unit ended in failure, said before the count drops.
    void unitFailed();

private:
    void began();
    void ended(bool failed);

    int m_count = 0;
    int m_failures = 0;
};

} // namespace korvan

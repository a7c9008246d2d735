#pragma once

#include "core/blocs/cubit.h"
#include "core/data/app_exception.h"
#include "core/lifecycle/units_in_flight.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvan {

// loading and loadFailed belong to open(): a form that never reads a stored record never shows them.
enum class FormStatus { editing, loading, loadFailed, saving, saved, error };

// A record being edited: the stored version it started from and what the form shows now.
template<typename R>
struct FormState
{
    FormStatus status = FormStatus::editing;
    R loaded;
    R value;
    // The failure of the last read or save, as errorText gives it; empty unless status is loadFailed or error.
    QString error;
    // How many times the form has started from a record (a reset or a read), so that its fields can tell
    // a record to show from one that merely came back from a save.
    std::uint64_t starts = 0;

    [[nodiscard]] bool dirty() const { return !(value == loaded); }
    bool operator==(const FormState &) const = default;
};

// A record's storing followed by the rest of its save (its files under the new id, say), as one task that runs to
// its end also when the form is gone meanwhile. What follows handles its own failures: the record stays stored.
template<typename R>
QCoro::Task<R> storedThen(QCoro::Task<R> storing, std::function<QCoro::Task<>(R)> then)
{
    R stored = co_await std::move(storing);
    co_await then(stored);
    co_return stored;
}

// The state holder of a record form. The feature hands it the saver (usually a repository's insert or
// update), which answers the record as stored, and, for a form opened on a stored record by its id,
// the loader that reads it.
//
// One save runs at a time: a save asked for while one is running is ignored and answers false (a
// second click on the button while the first is on its way must not write twice). The form stays
// editable during a save; what is typed meanwhile is kept and leaves the form dirty against the
// stored record. A failed save keeps everything typed and shows the error.
//
// Only the newest read counts: a later open or a reset drops the answer of an earlier open. No save
// starts while a read is on its way, so a record that is still arriving is never stored as new.
template<typename R>
class FormCubit : public Cubit<FormState<R>>
{
public:
    using State = FormState<R>;
    using Saver = std::function<QCoro::Task<R>(R)>;
    using Loader = std::function<QCoro::Task<R>(QString)>;
    // The rest of a save once the record is stored, given the stored record.
    using AfterStore = std::function<QCoro::Task<>(R)>;

    explicit FormCubit(Saver saver, R record = {}, QObject *parent = nullptr)
        : FormCubit(std::move(saver), Loader(), std::move(record), parent)
    {
    }

    // A form whose holder stores the record its own way (a shipment whose number is drawn and whose document
    // is printed, say) takes only edits, resets and reads; its save() stores nothing and answers false.
    explicit FormCubit(R record, QObject *parent = nullptr) : FormCubit(Saver(), Loader(), std::move(record), parent) {}

    FormCubit(Saver saver, Loader loader, R record = {}, QObject *parent = nullptr)
        : Cubit<State>(State{.loaded = record, .value = record}, parent),
          m_saver(std::move(saver)),
          m_loader(std::move(loader))
    {
    }

    // Starts over from a stored record (or a blank one for a new record).
    void reset(R record)
    {
        if (saving())
            return;
        ++m_generation;
        this->emitState(State{.loaded = record, .value = std::move(record), .starts = this->state().starts + 1});
    }

    // Reads the stored record with the loader and starts over from it; true when this read is the one
    // the form now shows. A failed read keeps the record the form had and tells why.
    QCoro::Task<bool> open(QString id)
    {
        if (saving() || !m_loader)
            co_return false;
        const std::uint64_t generation = ++m_generation;
        State reading = this->state();
        reading.status = FormStatus::loading;
        reading.error.clear();
        this->emitState(std::move(reading));
        std::optional<R> stored;
        QString failure;
        try {
            stored = co_await m_loader(std::move(id));
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
        if (generation != m_generation)
            co_return false;
        if (!stored) {
            State failed = this->state();
            failed.status = FormStatus::loadFailed;
            failed.error = failure;
            this->emitState(std::move(failed));
            co_return false;
        }
        this->emitState(State{.loaded = *stored, .value = std::move(*stored), .starts = this->state().starts + 1});
        co_return true;
    }

    void edit(const std::function<void(R &)> &change)
    {
        State next = this->state();
        change(next.value);
        for (const auto &normalise : m_normalisers)
            normalise(this->state().value, next.value);
        // A field echoing the holder's own value is no edit: it must not turn "saved" back into editing.
        if (next.value == this->state().value)
            return;
        if (next.status != FormStatus::saving && next.status != FormStatus::loading) {
            next.status = FormStatus::editing;
            next.error.clear();
        }
        this->emitState(std::move(next));
    }

    template<typename Field>
    void set(Field R::*member, std::type_identity_t<Field> value)
    {
        edit([&](R &record) { record.*member = std::move(value); });
    }

    // Every edit that changes the member passes it through normalise first (a code kept in capitals,
    // say); what is read or stored comes in as it is.
    template<typename Field>
    void normaliseOnEdit(Field R::*member, std::type_identity_t<std::function<Field(Field)>> normalise)
    {
        m_normalisers.push_back([member, normalise = std::move(normalise)](const R &before, R &after) {
            if (!(after.*member == before.*member))
                after.*member = normalise(std::move(after.*member));
        });
    }

    [[nodiscard]] bool saving() const { return this->state().status == FormStatus::saving; }
    [[nodiscard]] bool loading() const { return this->state().status == FormStatus::loading; }

    // True when this call stored the record, so a screen closes on its own save and no other. What follows the
    // storing is part of the save: it runs to its end with it, also when the form is gone meanwhile, and the
    // program closes or signs out only after its last step.
    QCoro::Task<bool> save(AfterStore afterStore = {})
    {
        if (saving() || loading() || !m_saver)
            co_return false;
        UnitsInFlight::Ticket onItsWay = UnitsInFlight::enter();
        const R sent = this->state().value;
        State saving = this->state();
        saving.status = FormStatus::saving;
        saving.error.clear();
        this->emitState(std::move(saving));
        std::optional<R> stored;
        QString failure;
        try {
            // Awaited on lines of their own: GCC 12 ends an awaited task too early inside a condition.
            if (afterStore)
                stored = co_await storedThen(m_saver(sent), std::move(afterStore));
            else
                stored = co_await m_saver(sent);
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
        if (!stored) {
            onItsWay.failed();
            State next = this->state();
            next.status = FormStatus::error;
            next.error = failure;
            this->emitState(std::move(next));
            co_return false;
        }
        takeStored(sent, std::move(*stored));
        co_return true;
    }

    // The record as stored from what the form held as `sent`, by this form's save or by a holder whose save stores
    // more than the record: what was typed since stays, and leaves the form dirty.
    void takeStored(const R &sent, R stored)
    {
        State next = this->state();
        const bool typedMeanwhile = !(next.value == sent);
        next.loaded = stored;
        if (!typedMeanwhile)
            next.value = std::move(stored);
        next.status = typedMeanwhile ? FormStatus::editing : FormStatus::saved;
        next.error.clear();
        this->emitState(std::move(next));
    }

private:
    Saver m_saver;
    Loader m_loader;
    std::vector<std::function<void(const R &, R &)>> m_normalisers;
    std::uint64_t m_generation = 0;
};

} // namespace korvan

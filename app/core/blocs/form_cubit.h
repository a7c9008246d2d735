#pragma once

#include "core/blocs/cubit.h"
#include "core/data/app_exception.h"

#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace korvan {

enum class FormStatus { editing, saving, saved, error };

// A record being edited: the stored version it started from and what the form shows now.
template<typename R>
struct FormState
{
    FormStatus status = FormStatus::editing;
    R loaded;
    R value;
    // The failure of the last save, as errorText gives it; empty unless status is error.
    QString error;

    [[nodiscard]] bool dirty() const { return !(value == loaded); }
    bool operator==(const FormState &) const = default;
};

// The state holder of a record form. The feature hands it the saver (usually a repository's insert or
// update), which answers the record as stored.
//
// One save runs at a time: a save asked for while one is running is ignored and answers false (a
// second click on the button while the first is on its way must not write twice). The form stays
// editable during a save; what is typed meanwhile is kept and leaves the form dirty against the
// stored record. A failed save keeps everything typed and shows the error.
template<typename R>
class FormCubit : public Cubit<FormState<R>>
{
public:
    using State = FormState<R>;
    using Saver = std::function<QCoro::Task<R>(R)>;

    explicit FormCubit(Saver saver, R record = {}, QObject *parent = nullptr)
        : Cubit<State>(State{.loaded = record, .value = record}, parent), m_saver(std::move(saver))
    {
    }

    // Starts over from a stored record (or a blank one for a new record).
    void reset(R record)
    {
        if (saving())
            return;
        this->emitState(State{.loaded = record, .value = std::move(record)});
    }

    void edit(const std::function<void(R &)> &change)
    {
        State next = this->state();
        change(next.value);
        // A field echoing the holder's own value is no edit: it must not turn "saved" back into editing.
        if (next.value == this->state().value)
            return;
        if (next.status != FormStatus::saving) {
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

    [[nodiscard]] bool saving() const { return this->state().status == FormStatus::saving; }

    // True when this call stored the record, so a screen closes on its own save and no other.
    QCoro::Task<bool> save()
    {
        if (saving())
            co_return false;
        const HolderGuard alive = this->guard();
        const R sent = this->state().value;
        State saving = this->state();
        saving.status = FormStatus::saving;
        saving.error.clear();
        this->emitState(std::move(saving));
        std::optional<R> stored;
        QString failure;
        try {
            stored = co_await m_saver(sent);
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
        if (!alive)
            co_return false;
        State next = this->state();
        if (!stored) {
            next.status = FormStatus::error;
            next.error = failure;
            this->emitState(std::move(next));
            co_return false;
        }
        const bool typedMeanwhile = !(next.value == sent);
        next.loaded = *stored;
        if (!typedMeanwhile)
            next.value = std::move(*stored);
        next.status = typedMeanwhile ? FormStatus::editing : FormStatus::saved;
        this->emitState(std::move(next));
        co_return true;
    }

private:
    Saver m_saver;
};

} // namespace korvan

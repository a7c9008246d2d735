#pragma once

#include "core/blocs/form_cubit.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <utility>

namespace korvan {

// The form holder inside a holder that keeps a life cycle of its own (a ticket with its repair steps, an
// order with its receipt): that holder's state shows the record and is what changes it; this keeps the
// form holder, which the text fields are bound to, in step with it. The fields fill when the holder
// starts from a record or reads one by its id, and what they hand over comes back through `typed`.
template<typename R>
class HeldForm final
{
public:
    using Typed = std::function<void(const R &)>;

    // `typed` is called on `context`, the holder, with the record as the fields left it.
    HeldForm(typename FormCubit<R>::Loader loader, R record, QObject *context, Typed typed)
        : m_form(typename FormCubit<R>::Saver(), std::move(loader), record), m_seen(std::move(record))
    {
        QObject::connect(&m_form, &StateHolder::changed, context, [this, typed = std::move(typed)] {
            const FormState<R> &state = m_form.state();
            // A record started from or read is the holder's own; only an edit from the fields goes back.
            const bool started = state.starts != m_starts;
            const bool edited = !(state.value == m_seen);
            m_starts = state.starts;
            m_seen = state.value;
            if (!started && edited && !m_handing)
                typed(state.value);
        });
    }

    [[nodiscard]] FormCubit<R> &form() { return m_form; }

    // The holder starts from this record: the fields take it where they are empty.
    void start(R record) { m_form.reset(std::move(record)); }

    // The holder changed the record itself: the fields are left as they are.
    void follow(const R &record)
    {
        if (record == m_form.state().value)
            return;
        m_handing = true;
        m_form.edit([&record](R &held) { held = record; });
        m_handing = false;
    }

private:
    FormCubit<R> m_form;
    R m_seen;
    std::uint64_t m_starts = 0;
    bool m_handing = false;
};

} // namespace korvan

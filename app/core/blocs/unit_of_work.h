#pragma once

#include "core/blocs/unit_value.h"
#include "core/lifecycle/coroutine_owner.h"
#include "core/lifecycle/units_in_flight.h"

#include <functional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace korvan {

// The work a save started is one unit: its writes, notices, prints and hand-overs run to their end even when
// the page that started it closes meanwhile. A holder hands that work here and awaits it through its gate:
// the unit runs outside every CoroutineOwner, so no gate ends it, and only the holder's own lines after the
// await are skipped once the holder is closed or gone (see coroutine_owner.h).
//
// `work` is a function, or a lambda that captures nothing, and takes as parameters all it uses: the shared
// repositories and services, the records and texts copied from the holder's state, and a HolderGuard when it
// must know whether the page is still there to show the outcome (else it tells the user in a notice of its
// own). A raw pointer, to the holder or anything of its page, is refused: it could outlive what it points to; so
// are a reference wrapper, a view and a struct not known to hold values only (the kinds are listed in unit_value.h).
// A unit counts as on its way (core/lifecycle/units_in_flight.h) until its last step ends, and the program closes
// only after it.
template<typename Work>
concept CapturesNothing = std::is_empty_v<Work> || std::is_function_v<std::remove_pointer_t<Work>>;
template<typename Value>
concept NoPointer = kUnitValue<std::remove_cvref_t<Value>>;

template<CapturesNothing Work, NoPointer... Values>
std::invoke_result_t<Work &, Values &&...> unitOfWork(Work work, Values... values)
{
    const UnitsInFlight::Ticket onItsWay = UnitsInFlight::enter();
    co_return co_await std::invoke(work, std::move(values)...);
}

} // namespace korvan

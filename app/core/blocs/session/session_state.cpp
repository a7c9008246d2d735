/*
 * Derives a new session state from the current one, overwriting the fields a change gives.
 */
#include "core/blocs/session/session_state.h"

namespace korvan {

namespace {

template<typename T>
void keepUnlessGiven(T &field, std::optional<T> &given)
{
    if (given)
        field = std::move(*given);
}

// Overload resolution prefers this more specialized form for fields that are themselves optional,
// such as user; an empty given leaves the old value.
template<typename T>
void keepUnlessGiven(std::optional<T> &field, std::optional<T> &given)
{
    if (given)
        field = std::move(given);
}

} // namespace

// Changes come by value, so their contents can be moved out. Given just a status and an
// errorMessage, the result keeps user, company and store.
SessionState SessionState::copyWith(Changes x) const
{
    SessionState s = *this;
    keepUnlessGiven(s.status, x.status);
    keepUnlessGiven(s.user, x.user);
    keepUnlessGiven(s.company, x.company);
    keepUnlessGiven(s.currentStore, x.currentStore);
    keepUnlessGiven(s.currentStaffMember, x.currentStaffMember);
    keepUnlessGiven(s.onboardingStep, x.onboardingStep);
    keepUnlessGiven(s.isMobileDevice, x.isMobileDevice);
    keepUnlessGiven(s.isSingleUserMode, x.isSingleUserMode);
    keepUnlessGiven(s.errorMessage, x.errorMessage);
    return s;
}

} // namespace korvan

/*
 * Answers each id question from the state the registry's SessionCubit holds at that moment.
 */
#include "core/blocs/session/session_ids.h"

#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"

namespace korvan {

std::optional<QString> sessionCompanyId()
{
    const auto &company = sl().get<SessionCubit>()->state().company;
    return company ? company->id : std::nullopt;
}

std::optional<QString> sessionStoreId()
{
    // The load sets a store before it knows of a staff member, so an id here does not prove an
    // authenticated session.
    const auto &store = sl().get<SessionCubit>()->state().currentStore;
    return store ? store->id : std::nullopt;
}

std::optional<QString> sessionStaffId()
{
    const auto &member = sl().get<SessionCubit>()->state().currentStaffMember;
    return member ? member->id : std::nullopt;
}

} // namespace korvan

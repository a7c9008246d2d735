/*
 * Reads the company id from the registry's SessionCubit on demand; a loaded company without an id
 * also gives none.
 */
#include "core/blocs/session/session_company_id.h"

#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"

namespace korvan {

std::optional<QString> sessionCompanyId()
{
    const auto &company = sl().get<SessionCubit>()->state().company;
    return company ? company->id : std::nullopt;
}

} // namespace korvan

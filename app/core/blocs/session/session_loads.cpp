/*
 * Copies the three load structs out of the registry, so each must be registered first.
 */
#include "core/blocs/session/session_loads.h"

#include "core/di/service_locator.h"

namespace korvan {

SessionLoads SessionLoads::registered()
{
    return {*sl().get<SessionCompanyLoads>(), *sl().get<SessionStaffLoads>(), *sl().get<SessionStoreLoads>()};
}

} // namespace korvan

#include "core/root/root_providers.h"

#include "core/blocs/session/session_cubit.h"

namespace korvan {

std::shared_ptr<RootProviders> makeRootProviders()
{
    auto providers = std::make_shared<RootProviders>();
    providers->provide<SessionCubit>([] { return sl().get<SessionCubit>(); });
    return providers;
}

} // namespace korvan

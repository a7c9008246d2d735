#include "core/root/root_providers.h"

#include "core/blocs/session/session_cubit.h"
#include "core/theme/theme_bloc.h"
#include "features/auth/blocs/auth_cubit.h"

namespace korvan {

std::shared_ptr<RootProviders> makeRootProviders()
{
    auto providers = std::make_shared<RootProviders>();
    providers->provide<AuthCubit>([] { return sl().get<AuthCubit>(); });
    providers->provide<ThemeBloc>([] {
        const std::shared_ptr<ThemeBloc> theme = sl().get<ThemeBloc>();
        theme->add(LoadThemeEvent{});
        return theme;
    });
    providers->provide<SessionCubit>([] { return sl().get<SessionCubit>(); });
    return providers;
}

} // namespace korvan

/*
 * Sets up the holders above the root screen as factories that run on first read: theme, session
 * and lifecycle are the registry's own instances, while the update cubit is made here.
 */
#include "core/root/root_providers.h"

#include "core/blocs/session/session_cubit.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/modules/feature_module.h"
#include "core/theme/theme_bloc.h"
#include "core/update/update_cubit.h"

#include <supabase/client.h>

namespace korvan {

std::shared_ptr<RootProviders> makeRootProviders()
{
    auto providers = std::make_shared<RootProviders>();
    providers->provide<ThemeBloc>([] {
        const std::shared_ptr<ThemeBloc> theme = sl().get<ThemeBloc>();
        // Sent from the factory, so loading the theme starts with the first read of ThemeBloc and
        // not at start-up.
        theme->add(LoadThemeEvent{});
        return theme;
    });
    providers->provide<SessionCubit>([] { return sl().get<SessionCubit>(); });
    providers->provide<AppLifecycle>([] { return sl().get<AppLifecycle>(); });
    providers->provide<UpdateCubit>(
        [] { return std::make_shared<UpdateCubit>(sl().get<supabase::Client>(), UpdateCubit::kOverlayTexts); });
    provideModuleRootHolders(featureModules(), *providers);
    return providers;
}

} // namespace korvan

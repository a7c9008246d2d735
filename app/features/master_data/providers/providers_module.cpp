#include "features/master_data/providers/providers_module.h"

#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/root/root_providers.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/providers/data/provider_repository.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Asked at every call, so a second sign-in in the same run works in its own company.
std::optional<QString> companyIdOfSession()
{
    const auto &company = sl().get<SessionCubit>()->state().company;
    return company ? company->id : std::nullopt;
}

} // namespace

FeatureModule providersModule()
{
    return {
        .name = u"providers"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<ProviderRepository>([] {
                    return std::make_shared<ProviderRepository>(sl().get<supabase::Client>(), companyIdOfSession);
                });
                registry.registerLazySingleton<ProviderListCubit>(
                    [] { return std::make_shared<ProviderListCubit>(sl().get<ProviderRepository>()); });
            },
        .provideRootHolders =
            [](RootProviders &providers) {
                providers.provide<ProviderListCubit>([] { return sl().get<ProviderListCubit>(); });
            },
        .menuEntries = {{.label = u"Fornitori"_s, .routeName = u"providers"_s, .path = u"/master-data/providers"_s,
                         .group = MenuGroup::masterData, .position = 20}},
    };
}

} // namespace korvan

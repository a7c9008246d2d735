#include "features/master_data/store/store_module.h"

#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/root/root_providers.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/data/store_repository.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Asked at every call, so a second sign-in in the same run works on its own company.
std::optional<QString> companyIdOfSession()
{
    const auto &company = sl().get<SessionCubit>()->state().company;
    return company ? company->id : std::nullopt;
}

} // namespace

FeatureModule storeModule()
{
    return {
        .name = u"stores"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<StoreRepository>([] {
                    return std::make_shared<StoreRepository>(sl().get<supabase::Client>(), companyIdOfSession);
                });
                registry.registerLazySingleton<StoreCubit>([] {
                    return std::make_shared<StoreCubit>(sl().get<StoreRepository>(), [](const StoreModel &store) {
                        sl().get<SessionCubit>()->updateCurrentStoreLocally(store);
                    });
                });
            },
        .provideRootHolders =
            [](RootProviders &providers) {
                providers.provide<StoreCubit>([] { return sl().get<StoreCubit>(); });
            },
        .onSignedIn =
            [](RootProviders &providers) {
                if (providers.provides<StoreCubit>())
                    providers.read<StoreCubit>()->loadStores();
            },
    };
}

} // namespace korvan

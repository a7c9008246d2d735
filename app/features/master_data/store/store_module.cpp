/*
 * Wires the stores feature into the application: services, root holder, load at sign-in and page
 * route. The services are lazy singletons, so the repository, the session's loads and the cubit
 * are created when first asked for and then shared. The cubit and the session are joined both
 * ways: a saved store updates the session's copy, and a session that stops being authenticated
 * empties the cubit. Sign-in and the opening of the page each start a load.
 */
#include "features/master_data/store/store_module.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/root/root_providers.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/staff/staff.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/data/store_repository.h"
#include "features/master_data/store/ui/stores_screen.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule storeModule()
{
    return {
        .name = u"stores"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                // The function sessionCompanyId is passed, not its result, so the company is asked
                // for at the time of use.
                registry.registerLazySingleton<StoreRepository>(
                    [] { return std::make_shared<StoreRepository>(sl().get<supabase::Client>(), sessionCompanyId); });
                registry.registerLazySingleton<SessionStoreLoads>(
                    [] { return std::make_shared<SessionStoreLoads>(sessionLoadsOf(sl().get<StoreRepository>())); });
                registry.registerLazySingleton<StoreCubit>([] {
                    const std::shared_ptr<SessionCubit> session = sl().get<SessionCubit>();
                    auto stores =
                        std::make_shared<StoreCubit>(sl().get<StoreRepository>(), [](const StoreModel &store) {
                            // The session is looked up when a store has been saved, so the cubit
                            // holds no pointer to it.
                            sl().get<SessionCubit>()->updateCurrentStoreLocally(store);
                        });
                    // Plain pointers on purpose: a shared pointer to the cubit inside a connection
                    // that lasts as long as the cubit would keep it alive for good. Qt drops the
                    // connection when either object is destroyed.
                    StoreCubit *holder = stores.get();
                    SessionCubit *signedIn = session.get();
                    QObject::connect(signedIn, &StateHolder::changed, holder, [holder, signedIn] {
                        // Each status other than authenticated clears the stores. clear() also
                        // advances the load generation, so a load still under way cannot bring the
                        // old list back.
                        if (signedIn->state().status != SessionStatus::authenticated)
                            holder->clear();
                    });
                    return stores;
                });
            },
        .provideRootHolders =
            [](RootProviders &providers) { providers.provide<StoreCubit>([] { return sl().get<StoreCubit>(); }); },
        .onSignedIn =
            [](RootProviders &providers) {
                // Where the root does not provide the cubit, nothing is loaded.
                if (providers.provides<StoreCubit>())
                    launch(providers.read<StoreCubit>()->loadStores());
            },
        .routes = {{u"/master-data/stores"_s, u"stores"_s, true,
                    [](AppRouter &router, const RouteState &, QWidget *parent) {
                        const auto providers = sl().get<ProviderListCubit>();
                        const auto stores = sl().get<StoreCubit>();
                        // Both loads are started without being awaited, so the page is built at
                        // once and not after the answers.
                        launch(providers->loadAllProviders());
                        launch(stores->loadStores());
                        return RoutePage{
                            .widget = new StoresScreen(router, stores, providers, sl().get<StaffCubit>(), parent)};
                    }}},
    };
}

} // namespace korvan

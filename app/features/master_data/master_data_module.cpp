#include "features/master_data/master_data_module.h"

#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "features/master_data/hub/ui/master_data_hub_screen.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/store/data/store_repository.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Read when a staff member is created, so the link goes to the store current at that moment.
std::optional<QString> currentStoreIdOfSession()
{
    const auto &store = sl().get<SessionCubit>()->state().currentStore;
    return store ? store->id : std::nullopt;
}

} // namespace

FeatureModule masterDataModule()
{
    return {
        .name = u"master-data"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<StoreRepository>(
                    [] { return std::make_shared<StoreRepository>(sl().get<supabase::Client>()); });
                registry.registerLazySingleton<StaffRepository>([] {
                    return std::make_shared<StaffRepository>(sl().get<supabase::Client>(), currentStoreIdOfSession);
                });
            },
        // The registers are children of the hub: going to one places the hub beneath it.
        .routes = {{.path = u"/master-data"_s,
                    .name = u"master-data"_s,
                    .inShell = true,
                    .build = [](AppRouter &router, const RouteState &, QWidget *parent) {
                        return RoutePage{.widget = new MasterDataHubScreen(router, parent)};
                    },
                    .holdsPathsBelow = true}},
        // Until the register has its page, this entry leads to the not-found page.
        .menuEntries = {{.label = u"Prodotti"_s, .routeName = u"products"_s, .path = u"/master-data/products"_s,
                         .group = MenuGroup::masterData, .position = 30}},
    };
}

} // namespace korvan

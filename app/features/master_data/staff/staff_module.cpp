#include "features/master_data/staff/staff_module.h"

#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/root/root_providers.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"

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

FeatureModule staffModule()
{
    return {
        .name = u"staff"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<StaffRepository>([] {
                    return std::make_shared<StaffRepository>(sl().get<supabase::Client>(), currentStoreIdOfSession);
                });
                registry.registerLazySingleton<StaffCubit>([] {
                    return std::make_shared<StaffCubit>(sl().get<StaffRepository>(), sl().get<SessionCubit>());
                });
            },
        .provideRootHolders =
            [](RootProviders &providers) {
                providers.provide<StaffCubit>([] {
                    const std::shared_ptr<StaffCubit> staff = sl().get<StaffCubit>();
                    const auto &store = sl().get<SessionCubit>()->state().currentStore;
                    if (store && store->id)
                        (void)staff->loadStaffForStore(*store->id);
                    return staff;
                });
            },
    };
}

} // namespace korvan

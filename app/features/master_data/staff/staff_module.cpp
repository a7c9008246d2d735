/*
 * Plugs the staff register into the program: its services, the root holder, the sign-in step and
 * the page's route. The services build on one another when first asked for: the cubit takes the
 * repository, which takes the supabase client. The client, SessionCubit and StoreCubit are fetched
 * from the locator here but not registered here, so they must be available by the time they are
 * needed.
 */
#include "features/master_data/staff/staff_module.h"

#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/root/root_providers.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/staff/ui/staff_screen.h"
#include "features/master_data/store/blocs/store_cubit.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule staffModule()
{
    return {
        .name = u"staff"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                // sessionStoreId is passed as a function, not called, so the repository asks for
                // the current store at each creation of a member.
                registry.registerLazySingleton<StaffRepository>(
                    [] { return std::make_shared<StaffRepository>(sl().get<supabase::Client>(), sessionStoreId); });
                // Built on the same repository singleton as the cubit.
                registry.registerLazySingleton<SessionStaffLoads>(
                    [] { return std::make_shared<SessionStaffLoads>(sessionLoadsOf(sl().get<StaffRepository>())); });
                registry.registerLazySingleton<StaffCubit>(
                    [] { return std::make_shared<StaffCubit>(sl().get<StaffRepository>(), sl().get<SessionCubit>()); });
            },
        .provideRootHolders =
            [](RootProviders &providers) { providers.provide<StaffCubit>([] { return sl().get<StaffCubit>(); }); },
        // Reading the holder creates it, and creation loads the session's staff; later sign-ins are
        // followed by the holder itself.
        .onSignedIn =
            [](RootProviders &providers) {
                // Without a provided holder the step does nothing. The value read is discarded
                // because only the creation it may cause is wanted.
                if (providers.provides<StaffCubit>())
                    (void)providers.read<StaffCubit>();
            },
        .routes = {{u"/master-data/staff"_s, u"staff"_s, true,
                    [](AppRouter &router, const RouteState &, QWidget *parent) {
                        // The page's callback runs long after this factory has returned, so it
                        // keeps a pointer to the router, which must outlive the page.
                        AppRouter *back = &router;
                        return RoutePage{.widget = new StaffScreen(
                                             sl().get<StaffCubit>(), sl().get<StoreCubit>(), sl().get<SessionCubit>(),
                                             [back] {
                                                 // When pop() reports that it did not go back, the
                                                 // page leaves for the master data page instead.
                                                 if (!back->pop())
                                                     back->go(u"/master-data"_s);
                                             },
                                             parent)};
                    }}},
    };
}

} // namespace korvan

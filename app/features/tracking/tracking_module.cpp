#include "features/tracking/tracking_module.h"

#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/root/root_providers.h"
#include "features/tracking/blocs/tracking_cubit.h"
#include "features/tracking/data/tracking_repository.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule trackingModule()
{
    return {
        .name = u"tracking"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<TrackingRepository>(
                    [] { return std::make_shared<TrackingRepository>(sl().get<supabase::Client>()); });
                registry.registerLazySingleton<TrackingCubit>([] {
                    return std::make_shared<TrackingCubit>(TrackingSources::of(sl().get<TrackingRepository>()),
                                                           sessionCompanyId);
                });
            },
        .provideRootHolders =
            [](RootProviders &providers) {
                providers.provide<TrackingCubit>([] { return sl().get<TrackingCubit>(); });
            },
    };
}

} // namespace korvan

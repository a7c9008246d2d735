/*
 * Registers the timeline repository with the service locator as a lazy singleton: it is built over
 * the registered Supabase client at the first request, so that client must be resolvable by then.
 */
#include "features/tracking/tracking_module.h"

#include "core/di/service_locator.h"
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
            },
    };
}

} // namespace korvan

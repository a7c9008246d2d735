#include "features/targets/targets_module.h"

#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/time/clock.h"
#include "features/targets/data/targets_repository.h"
#include "features/targets/services/target_progress_service.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule targetsModule()
{
    return {
        .name = u"targets"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<TargetsRepository>(
                    [] { return std::make_shared<TargetsRepository>(sl().get<supabase::Client>(), sessionCompanyId); });
                registry.registerLazySingleton<TargetProgressService>([] {
                    return std::make_shared<TargetProgressService>(sl().get<supabase::Client>(), Clock::system());
                });
            },
    };
}

} // namespace korvan

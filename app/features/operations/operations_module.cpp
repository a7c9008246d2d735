#include "features/operations/operations_module.h"

#include "core/di/service_locator.h"
#include "features/operations/data/operations_repository.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule operationsModule()
{
    return {
        .name = u"operations"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<OperationsRepository>(
                    [] { return std::make_shared<OperationsRepository>(sl().get<supabase::Client>()); });
            },
    };
}

} // namespace korvan

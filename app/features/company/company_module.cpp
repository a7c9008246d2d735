#include "features/company/company_module.h"

#include "core/di/service_locator.h"
#include "features/company/data/company_repository.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule companyModule()
{
    return {
        .name = u"company"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<CompanyRepository>(
                    [] { return std::make_shared<CompanyRepository>(sl().get<supabase::Client>()); });
            },
    };
}

} // namespace korvan

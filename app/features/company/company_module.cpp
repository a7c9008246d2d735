/*
 * Wires the company area into the program: it registers lazily built services in the locator and
 * offers one route whose page builder makes two state holders and hands them to the settings
 * screen. The builder takes its repositories from the same locator, so registerServices has to run
 * before the route is opened. The repositories are shared singletons, while the two cubits are
 * made anew for each page.
 */
#include "features/company/company_module.h"

#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "features/company/blocs/company_settings_cubit.h"
#include "features/company/blocs/document_sequence_cubit.h"
#include "features/company/data/company_repository.h"
#include "features/company/data/document_sequence_repository.h"
#include "features/company/ui/company_settings_screen.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

RoutePage companySettingsPage(AppRouter &router, QWidget *parent)
{
    // Both holders are shared pointers because the screen and the returned RoutePage each keep
    // them.
    auto settings = std::make_shared<CompanySettingsCubit>(
        CompanySettingsSources::of(router.session(), sl().get<CompanyRepository>()));
    auto sequences =
        std::make_shared<DocumentSequenceCubit>(DocumentSequenceSources::of(sl().get<DocumentSequenceRepository>()));
    auto *screen = new CompanySettingsScreen({.cubit = settings,
                                              .sequences = sequences,
                                              .goBack =
                                                  [&router] {
                                                      // When pop answers false there is no page to return
                                                      // to, so the button goes to the root route instead
                                                      // of doing nothing.
                                                      if (!router.pop())
                                                          router.go(u"/"_s);
                                                  }},
                                             parent);
    return RoutePage{.widget = screen, .holders = {settings, sequences}};
}

} // namespace

FeatureModule companyModule()
{
    return {
        .name = u"company"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<CompanyRepository>(
                    [] { return std::make_shared<CompanyRepository>(sl().get<supabase::Client>()); });
                registry.registerLazySingleton<SessionCompanyLoads>([] {
                    return std::make_shared<SessionCompanyLoads>(sessionLoadsOf(sl().get<CompanyRepository>()));
                });
                // This takes the source of the company id, not an id, so the one instance still
                // fits when the session moves to another company.
                registry.registerLazySingleton<DocumentSequenceRepository>([] {
                    return std::make_shared<DocumentSequenceRepository>(sl().get<supabase::Client>(), sessionCompanyId);
                });
            },
        .routes = {{u"/master-data/company-settings"_s, u"company-settings"_s, true,
                    [](AppRouter &router, const RouteState &, QWidget *parent) {
                        return companySettingsPage(router, parent);
                    }}},
    };
}

} // namespace korvan

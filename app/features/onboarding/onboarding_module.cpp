/*
 * Describes onboarding as a module with one route, whose builder makes a new cubit over the
 * router's session and the registered repositories each time it runs.
 */
#include "features/onboarding/onboarding_module.h"

#include "core/di/service_locator.h"
#include "features/onboarding/blocs/onboarding_cubit.h"
#include "features/onboarding/ui/onboarding_screen.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule onboardingModule()
{
    return {
        .name = u"onboarding"_s,
        .routes = {{u"/onboarding"_s, u"onboarding"_s, false,
                    [](AppRouter &router, const RouteState &, QWidget *parent) {
                        auto cubit =
                            std::make_shared<OnboardingCubit>(router.session(), SessionRepositories::registered());
                        // The screen and the page's holders share ownership of the same cubit.
                        return RoutePage{.widget = new OnboardingScreen(cubit, parent), .holders = {cubit}};
                    }}},
    };
}

} // namespace korvan

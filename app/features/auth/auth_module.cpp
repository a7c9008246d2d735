/*
 * Describes the authentication feature to the application: its services, its root holder and its
 * two routes. The sign-in page shares the one registered AuthCubit, while each opening of the
 * password page makes a SetPasswordCubit of its own and starts restoring the session from the
 * link.
 */
#include "features/auth/auth_module.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/root/root_providers.h"
#include "core/root/start_address.h"
#include "core/routes/deep_link_inbox.h"
#include "features/auth/blocs/auth_cubit.h"
#include "features/auth/blocs/set_password_cubit.h"
#include "features/auth/ui/auth_screen.h"
#include "features/auth/ui/set_password_screen.h"
#include "features/master_data/staff/data/staff_repository.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The password link's fragment, handed over once: the one the program was started with, else one
// that arrived later.
std::optional<QString> takeLinkFragment()
{
    if (sl().isRegistered<StartAddress>()) {
        // The exchange leaves nullopt behind, so a start fragment is used once and a later opening
        // of the page falls through to the inbox.
        if (auto fragment = std::exchange(sl().get<StartAddress>()->initialUrlFragment, std::nullopt))
            return fragment;
    }
    if (sl().isRegistered<DeepLinkInbox>())
        return sl().get<DeepLinkInbox>()->takePasswordFragment();
    return std::nullopt;
}

RoutePage signInPage(AppRouter &, const RouteState &, QWidget *parent)
{
    return RoutePage{.widget = new AuthScreen(sl().get<AuthCubit>(), parent)};
}

RoutePage setPasswordPage(AppRouter &router, const RouteState &, QWidget *parent)
{
    auto cubit = std::make_shared<SetPasswordCubit>(sl().get<supabase::Client>(), takeLinkFragment);
    // The screen keeps these callbacks, so they hold the router weakly and do nothing once it is
    // gone.
    const QPointer<AppRouter> target = &router;
    const auto goTo = [target](const QString &location) {
        return [target, location] {
            if (target)
                target->go(location);
        };
    };
    auto *screen = new SetPasswordScreen(cubit, goTo(u"/"_s), goTo(u"/login"_s), parent);
    // Started after the screen exists, because without a link fragment the restoring can finish at
    // once and its result should find the screen in place.
    launch(cubit->restoreSession());
    // The cubit is handed over with the page as one of its holders, as it is not registered in the
    // service locator.
    return RoutePage{.widget = screen, .holders = {cubit}};
}

} // namespace

FeatureModule authModule()
{
    return {
        .name = u"auth"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<AuthCubit>([] {
                    // The session cubit is looked up when the callback runs, not when AuthCubit is
                    // made, so creating the one does not require the other.
                    return std::make_shared<AuthCubit>(sl().get<supabase::Client>(), sl().get<StaffRepository>(),
                                                       [] { launch(sl().get<SessionCubit>()->initializeSession()); });
                });
            },
        .provideRootHolders =
            [](RootProviders &providers) { providers.provide<AuthCubit>([] { return sl().get<AuthCubit>(); }); },
        .routes = {{u"/login"_s, u"login"_s, false, signInPage},
                   {u"/set-password"_s, u"set-password"_s, false, setPasswordPage}},
    };
}

} // namespace korvan

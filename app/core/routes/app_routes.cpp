// The route table. Each route arrives with the page it shows; locations without a route yet show
// the not-found page.
#include "core/routes/app_router.h"

#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/root/start_address.h"
#include "core/routes/deep_link_inbox.h"
#include "core/routes/home_placeholder_page.h"
#include "features/auth/blocs/auth_cubit.h"
#include "features/auth/blocs/set_password_cubit.h"
#include "features/auth/ui/auth_screen.h"
#include "features/auth/ui/set_password_screen.h"
#include "features/onboarding/blocs/onboarding_cubit.h"
#include "features/onboarding/ui/onboarding_screen.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The password link's fragment, handed over once: the one the program was started with, else one
// that arrived later.
std::optional<QString> takeLinkFragment()
{
    if (sl().isRegistered<StartAddress>()) {
        if (auto fragment = std::exchange(sl().get<StartAddress>()->initialUrlFragment, std::nullopt))
            return fragment;
    }
    if (sl().isRegistered<DeepLinkInbox>())
        return sl().get<DeepLinkInbox>()->takePasswordFragment();
    return std::nullopt;
}

bool passwordLinkWaiting()
{
    return (sl().isRegistered<StartAddress>() && sl().get<StartAddress>()->initialUrlFragment)
        || (sl().isRegistered<DeepLinkInbox>() && sl().get<DeepLinkInbox>()->hasPasswordFragment());
}

std::vector<RouteDefinition> routeTable(const std::shared_ptr<SessionCubit> &session)
{
    std::vector<RouteDefinition> routes;
    routes.push_back({u"/login"_s, u"login"_s, false, [](AppRouter &, const RouteState &, QWidget *parent) {
                          return RoutePage{.widget = new AuthScreen(sl().get<AuthCubit>(), parent)};
                      }});
    routes.push_back({u"/set-password"_s, u"set-password"_s, false, [](AppRouter &router, const RouteState &, QWidget *parent) {
                          auto cubit = std::make_shared<SetPasswordCubit>(sl().get<supabase::Client>(), takeLinkFragment);
                          const QPointer<AppRouter> target = &router;
                          const auto goTo = [target](const QString &location) {
                              return [target, location] {
                                  if (target)
                                      target->go(location);
                              };
                          };
                          auto *screen = new SetPasswordScreen(cubit, goTo(u"/"_s), goTo(u"/login"_s), parent);
                          cubit->restoreSession();
                          return RoutePage{.widget = screen, .holders = {cubit}};
                      }});
    routes.push_back({u"/onboarding"_s, u"onboarding"_s, false, [session](AppRouter &, const RouteState &, QWidget *parent) {
                          auto cubit = std::make_shared<OnboardingCubit>(session, SessionRepositories::registered());
                          return RoutePage{.widget = new OnboardingScreen(cubit, parent), .holders = {cubit}};
                      }});
    routes.push_back({u"/"_s, u"home"_s, true, [](AppRouter &router, const RouteState &, QWidget *parent) {
                          return RoutePage{.widget = new HomePlaceholderPage(router, parent)};
                      }});
    return routes;
}

} // namespace

std::unique_ptr<AppRouter> AppRouter::createRouter(std::shared_ptr<SessionCubit> sessionCubit, QWidget *contentParent)
{
    // A password link opens its page, whether it came with the start or while the program runs.
    auto router = std::make_unique<AppRouter>(sessionCubit, routeTable(sessionCubit),
                                              passwordLinkWaiting() ? u"/set-password"_s : u"/"_s, contentParent);
    if (sl().isRegistered<DeepLinkInbox>()) {
        AppRouter *target = router.get();
        connect(sl().get<DeepLinkInbox>().get(), &DeepLinkInbox::passwordLinkArrived, target,
                [target] { target->go(u"/set-password"_s); });
    }
    return router;
}

} // namespace korvan

// The route table: every feature module's routes, in the modules' order. Locations without a route
// yet show the not-found page.
#include "core/routes/app_router.h"

#include "core/di/service_locator.h"
#include "core/modules/feature_module.h"
#include "core/root/start_address.h"
#include "core/routes/deep_link_inbox.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

bool passwordLinkWaiting()
{
    return (sl().isRegistered<StartAddress>() && sl().get<StartAddress>()->initialUrlFragment) ||
           (sl().isRegistered<DeepLinkInbox>() && sl().get<DeepLinkInbox>()->hasPasswordFragment());
}

// Where the program opens: a password link's page, else the page a start link asked for, else home.
QString initialLocation()
{
    if (passwordLinkWaiting())
        return u"/set-password"_s;
    if (sl().isRegistered<StartAddress>())
        return sl().get<StartAddress>()->initialLocation.value_or(u"/"_s);
    return u"/"_s;
}

} // namespace

std::unique_ptr<AppRouter> AppRouter::createRouter(std::shared_ptr<SessionCubit> sessionCubit, QWidget *contentParent)
{
    // A password link or a page link opens its page, whether it came with the start or while the program runs.
    auto router =
        std::make_unique<AppRouter>(sessionCubit, moduleRoutes(featureModules()), initialLocation(), contentParent);
    if (sl().isRegistered<DeepLinkInbox>()) {
        AppRouter *target = router.get();
        connect(sl().get<DeepLinkInbox>().get(), &DeepLinkInbox::passwordLinkArrived, target,
                [target] { target->go(u"/set-password"_s); });
        connect(sl().get<DeepLinkInbox>().get(), &DeepLinkInbox::pageLinkArrived, target,
                [target](const QString &location) { target->go(location); });
    }
    return router;
}

} // namespace korvan

/*
 * Describes the providers feature to the application: its services, the root holder, two routes
 * and a menu entry. The list page pushes the form with the chosen provider as the route's extra,
 * or with an empty extra for a new one. The form page builds a ProviderFormCubit of its own, which
 * also gets the shared ProviderListCubit. Closing the form brings the router back to the list
 * path, and the list screen is told so.
 */
#include "features/master_data/providers/providers_module.h"

#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/root/root_providers.h"
#include "features/master_data/providers/blocs/provider_form_cubit.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/providers/data/provider_repository.h"
#include "features/master_data/providers/ui/provider_form_screen.h"
#include "features/master_data/providers/ui/provider_list_screen.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kListPath = u"/master-data/providers"_s;
const QString kFormPath = u"/providers/form"_s;

RoutePage providerListPage(AppRouter &router, const RouteState &, QWidget *parent)
{
    // The callback may outlive the router; the QPointer then turns null and the tap does nothing.
    const QPointer<AppRouter> target = &router;
    auto *screen = new ProviderListScreen(
        sl().get<ProviderListCubit>(), sessionStoreId,
        [target](std::optional<ProviderModel> provider) {
            if (target)
                target->push(kFormPath, provider ? RouteExtra(*provider) : RouteExtra());
        },
        parent);
    // The form is a page of its own on top of this one; coming back to this location means it closed.
    QObject::connect(&router, &AppRouter::locationChanged, screen, [screen](const QString &location) {
        // locationChanged reports other locations too, so the path is compared first. With the
        // screen as context, the connection ends when the page is deleted.
        if (location == kListPath)
            screen->cameBack();
    });
    return RoutePage{.widget = screen};
}

RoutePage providerFormPage(AppRouter &router, const RouteState &state, QWidget *parent)
{
    // The pointer form of any_cast gives null instead of throwing when the extra is empty or holds
    // another type; the form then starts as a new provider.
    const ProviderModel *given = std::any_cast<ProviderModel>(&state.extra);
    // The company of the session's current store, else the session's own.
    const auto &session = sl().get<SessionCubit>()->state();
    // Without a current store and without a company in the session this is an empty string.
    const QString companyId =
        session.currentStore ? session.currentStore->companyId : sessionCompanyId().value_or(QString());
    auto cubit =
        std::make_shared<ProviderFormCubit>(sl().get<ProviderRepository>(), companyId, sl().get<ProviderListCubit>());
    const QPointer<AppRouter> target = &router;
    auto *screen = new ProviderFormScreen(
        cubit, given ? std::optional(*given) : std::nullopt, companyId,
        [target] {
            // Opened from a link with nothing below it, the form goes back to the list.
            if (target && !target->pop())
                target->go(kListPath);
        },
        parent);
    // The cubit is shared by the screen and the page's holders, not registered as a service, so
    // each opened form starts with its own state.
    return RoutePage{.widget = screen, .holders = {cubit}};
}

} // namespace

FeatureModule providersModule()
{
    return {
        .name = u"providers"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                // The factories look their dependencies up when they run, not at registration.
                // sessionCompanyId is passed as a function, so the repository can ask for the
                // company again later.
                registry.registerLazySingleton<ProviderRepository>([] {
                    return std::make_shared<ProviderRepository>(sl().get<supabase::Client>(), sessionCompanyId);
                });
                registry.registerLazySingleton<ProviderListCubit>([] {
                    auto lists = std::make_shared<ProviderListCubit>(sl().get<ProviderRepository>());
                    const std::shared_ptr<SessionCubit> session = sl().get<SessionCubit>();
                    // The signal below only reports later changes, so the company already in the
                    // session is set by hand first.
                    lists->followCompany(sessionCompanyId());
                    // The cubit is the connection's context, which cuts the connection when it is
                    // destroyed; that is why a raw pointer is enough. Capturing the shared pointer
                    // instead would let the connection keep the cubit alive.
                    QObject::connect(session.get(), &StateHolder::changed, lists.get(),
                                     [list = lists.get()] { list->followCompany(sessionCompanyId()); });
                    return lists;
                });
            },
        .provideRootHolders =
            [](RootProviders &providers) {
                providers.provide<ProviderListCubit>([] { return sl().get<ProviderListCubit>(); });
            },
        .routes = {{kListPath, u"providers"_s, true, providerListPage},
                   {kFormPath, u"provider-form"_s, false, providerFormPage}},
        .menuEntries = {{.label = u"Fornitori"_s,
                         .routeName = u"providers"_s,
                         .path = kListPath,
                         .group = MenuGroup::masterData,
                         .position = 20}},
    };
}

} // namespace korvan

/*
 * Registers the product repository and the shared catalogue holder, and ties the products page to
 * its route and menu entry. Both services take the session's company as a function to call, not as
 * a fixed value. The page builder gets the holder from the service locator, so each showing works
 * on the same state as the pickers.
 */
#include "features/master_data/products/products_module.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/root/root_providers.h"
#include "features/master_data/products/blocs/products_cubit.h"
#include "features/master_data/products/data/product_repository.h"
#include "features/master_data/products/ui/products_screen.h"

#include <supabase/client.h>

#include <QPointer>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

RoutePage productsPage(AppRouter &router, const RouteState &, QWidget *parent)
{
    const std::shared_ptr<ProductsCubit> cubit = sl().get<ProductsCubit>();
    // Started on every showing, because the holder outlives the page: a brand still selected from
    // before has its models reloaded, otherwise the brands are read.
    launch(cubit->refreshCubit());
    // The callback may be kept longer than the router lives; the guarded pointer turns null then
    // and the callback does nothing.
    const QPointer<AppRouter> target = &router;
    auto goBack = [target] {
        // When there is no page to go back to, pop() answers false and the hub is opened by its
        // path instead.
        if (target && !target->pop())
            target->go(u"/master-data"_s);
    };
    return RoutePage{.widget = new ProductsScreen(cubit, goBack, parent)};
}

} // namespace

// The menu entry repeats the name and path of the route, so a change to either must be made in
// both places.
FeatureModule productsModule()
{
    return {
        .name = u"products"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<ProductRepository>(
                    [] { return std::make_shared<ProductRepository>(sl().get<supabase::Client>(), sessionCompanyId); });
                // One holder for the whole run, shared by the products page and every model picker; it
                // empties itself when the session's company changes.
                registry.registerLazySingleton<ProductsCubit>(
                    [] { return std::make_shared<ProductsCubit>(sl().get<ProductRepository>(), sessionCompanyId); });
            },
        .provideRootHolders =
            [](RootProviders &providers) {
                // Provides the locator's own holder, not a second one, so widgets that take it
                // from the root share the page's state.
                providers.provide<ProductsCubit>([] { return sl().get<ProductsCubit>(); });
            },
        .routes = {{u"/master-data/products"_s, u"products"_s, true, productsPage}},
        .menuEntries = {{.label = u"Prodotti"_s,
                         .routeName = u"products"_s,
                         .path = u"/master-data/products"_s,
                         .group = MenuGroup::masterData,
                         .position = 30}},
    };
}

} // namespace korvan

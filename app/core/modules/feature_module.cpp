/*
 * Walks the modules in list order, joining their routes and menu entries into flat lists and
 * running their optional hooks. Because the order is kept, a route of an earlier module stays
 * ahead of those of later ones.
 */
#include "core/modules/feature_module.h"

namespace korvan {

std::vector<RouteDefinition> moduleRoutes(const std::vector<FeatureModule> &modules)
{
    std::vector<RouteDefinition> routes;
    for (const FeatureModule &module : modules)
        routes.insert(routes.end(), module.routes.begin(), module.routes.end());
    return routes;
}

std::vector<MenuEntry> moduleMenuEntries(const std::vector<FeatureModule> &modules)
{
    std::vector<MenuEntry> entries;
    for (const FeatureModule &module : modules)
        entries.insert(entries.end(), module.menuEntries.begin(), module.menuEntries.end());
    return entries;
}

void registerModuleServices(const std::vector<FeatureModule> &modules, ServiceLocator &registry)
{
    for (const FeatureModule &module : modules) {
        // A module may leave a hook unset, and calling an empty std::function throws
        // std::bad_function_call.
        if (module.registerServices)
            module.registerServices(registry);
    }
}

void provideModuleRootHolders(const std::vector<FeatureModule> &modules, RootProviders &providers)
{
    for (const FeatureModule &module : modules) {
        if (module.provideRootHolders)
            module.provideRootHolders(providers);
    }
}

void signInModules(const std::vector<FeatureModule> &modules, RootProviders &providers)
{
    for (const FeatureModule &module : modules) {
        // An exception from one hook leaves the loop, so the modules after it are not run.
        if (module.onSignedIn)
            module.onSignedIn(providers);
    }
}

} // namespace korvan

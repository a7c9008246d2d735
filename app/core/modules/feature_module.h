#pragma once

#include "core/layout/menu_entry.h"
#include "core/routes/app_router.h"

#include <functional>
#include <vector>

namespace korvan {

class RootProviders;
class ServiceLocator;

// What one feature adds to the program, declared in one place beside the feature: the registry's
// entries, the application-wide state holders placed at the root, its routes and its menu entries.
// The program walks the list of modules; nothing central names a feature's pieces.
struct FeatureModule
{
    QString name;
    // Runs once per start, after the backend client and the preferences are registered; entries take
    // what they need from the registry when they are first requested.
    std::function<void(ServiceLocator &registry)> registerServices;
    std::function<void(RootProviders &providers)> provideRootHolders;
    // Runs each time the session becomes authenticated (not again while it stays so), in the modules'
    // order: the loads every page of the signed-in program starts from.
    std::function<void(RootProviders &providers)> onSignedIn;
    // In the order the router matches them.
    std::vector<RouteDefinition> routes;
    std::vector<MenuEntry> menuEntries;
};

// Every feature of the program, in the order the router matches their routes.
[[nodiscard]] const std::vector<FeatureModule> &featureModules();

// What the modules add, gathered in the modules' order.
[[nodiscard]] std::vector<RouteDefinition> moduleRoutes(const std::vector<FeatureModule> &modules);
[[nodiscard]] std::vector<MenuEntry> moduleMenuEntries(const std::vector<FeatureModule> &modules);
void registerModuleServices(const std::vector<FeatureModule> &modules, ServiceLocator &registry);
void provideModuleRootHolders(const std::vector<FeatureModule> &modules, RootProviders &providers);
void signInModules(const std::vector<FeatureModule> &modules, RootProviders &providers);

} // namespace korvan

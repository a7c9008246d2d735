/*
 * Checks what the feature modules contribute once it is put together: menu entries, routes, loads
 * run at sign-in, services and root holders. The menu tests flatten the arranged lines to strings,
 * first from hand-made entries that pin the arranging rules, then from the program's real modules.
 * The route and registration tests walk what the real modules yield, while the sign-in test uses
 * hand-made modules so that the order of the calls can be observed.
 */
#include "core/di/service_locator.h"
#include "core/modules/feature_module.h"
#include "core/root/root_providers.h"
#include "features/auth/blocs/auth_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"

#include <QSet>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A line as the menu shows it: the label, and a group's entries after a colon.
QStringList describe(const std::vector<MenuLine> &lines)
{
    QStringList described;
    for (const MenuLine &line : lines) {
        QStringList items;
        // A line outside a group carries its entry in items too, but only a group's items are
        // written out, as in "Anagrafiche: Fornitori, Prodotti".
        for (const _SubMenuItem &item : line.items)
            items << item.label;
        described << (line.isGroup ? line.label + u": "_s + items.join(u", "_s) : line.label);
    }
    return described;
}

TEST(MenuArrangementTest, PlacesEntriesByPositionAndGathersGroupsWhateverTheModulesOrder)
{
    // The positions run against the list order: 5 brings A to the front, 20 puts Fornitori before
    // Prodotti (30) inside the group, and 90 sends Z to the end. Keeping the insertion order would
    // fail.
    const std::vector<MenuEntry> entries{
        {.label = u"Z"_s, .routeName = u"z"_s, .path = u"/z"_s, .position = 90},
        {.label = u"Prodotti"_s,
         .routeName = u"products"_s,
         .path = u"/p"_s,
         .group = MenuGroup::masterData,
         .position = 30},
        {.label = u"A"_s, .routeName = u"a"_s, .path = u"/a"_s, .position = 5, .icon = KorvanIcon::bolt},
        {.label = u"Fornitori"_s,
         .routeName = u"providers"_s,
         .path = u"/f"_s,
         .group = MenuGroup::masterData,
         .position = 20},
    };
    const std::vector<MenuLine> lines = arrangeMenu(entries);
    EXPECT_EQ(describe(lines), (QStringList{u"A"_s, u"Anagrafiche: Fornitori, Prodotti"_s, u"Z"_s}))
        << "the group without entries (Operatività) is left out";
    EXPECT_EQ(lines.front().icon, KorvanIcon::bolt);
    // Neither entry of the group sets an icon, so this one belongs to the group itself.
    EXPECT_EQ(lines[1].icon, KorvanIcon::folderSpecial);
    EXPECT_EQ(lines.back().items.front().path, u"/z"_s);
}

TEST(FeatureModulesTest, TheProgramsMenuKeepsItsEntriesInOrder)
{
    // Labels, grouping and order are compared in one go, so a module that adds, renames or moves
    // an entry needs this list changed with it.
    EXPECT_EQ(
        describe(arrangeMenu(moduleMenuEntries(featureModules()))),
        (QStringList{u"Dashboard"_s, u"Operatività: Operazioni, Assistenza, Ordini Clienti, Tasks, Sticky Notes"_s,
                     u"Obiettivi"_s, u"Anagrafiche: Clienti, Fornitori, Prodotti"_s, u"Impostazioni"_s}));
}

TEST(FeatureModulesTest, RouteNamesAndPathsAreEachTakenOnceAndEntriesWithAPageUseItsPath)
{
    const std::vector<RouteDefinition> routes = moduleRoutes(featureModules());
    QSet<QString> names;
    QSet<QString> paths;
    QHash<QString, QString> pathOfName;
    for (const RouteDefinition &route : routes) {
        // Looked up before the insertion below; the other way round, each route would look like
        // its own duplicate.
        EXPECT_FALSE(names.contains(route.name)) << route.name.toStdString();
        EXPECT_FALSE(paths.contains(route.path)) << route.path.toStdString();
        EXPECT_TRUE(route.build) << route.name.toStdString();
        names.insert(route.name);
        paths.insert(route.path);
        pathOfName.insert(route.name, route.path);
    }
    for (const QString &name : {u"login"_s, u"set-password"_s, u"onboarding"_s, u"home"_s})
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    for (const MenuEntry &entry : moduleMenuEntries(featureModules())) {
        // An entry whose route name has no route is passed over; only where both exist must the
        // two paths agree.
        if (pathOfName.contains(entry.routeName)) {
            EXPECT_EQ(pathOfName.value(entry.routeName), entry.path) << entry.routeName.toStdString();
        }
    }
}

// What every page of the signed-in program starts from is loaded when the session becomes authenticated,
// module by module in their order; a module without such a load is passed over.
TEST(FeatureModulesTest, SignInRunsTheModulesLoadsInTheirOrder)
{
    QStringList ran;
    // The name is copied into each load while ran is shared by reference, so the list shows which
    // loads ran and in what order.
    const auto load = [&ran](QString name) { return [&ran, name](RootProviders &) { ran << name; }; };
    const std::vector<FeatureModule> modules{
        {.name = u"a"_s, .onSignedIn = load(u"a"_s)}, {.name = u"b"_s}, {.name = u"c"_s, .onSignedIn = load(u"c"_s)}};
    RootProviders providers;
    signInModules(modules, providers);
    EXPECT_EQ(ran, (QStringList{u"a"_s, u"c"_s}));
}

TEST(FeatureModulesTest, ModulesRegisterTheirServicesAndRootHolders)
{
    ServiceLocator registry;
    registerModuleServices(featureModules(), registry);
    EXPECT_TRUE(registry.isRegistered<AuthCubit>());
    EXPECT_TRUE(registry.isRegistered<StaffRepository>());
    RootProviders providers;
    provideModuleRootHolders(featureModules(), providers);
    EXPECT_TRUE(providers.provides<AuthCubit>());
}

} // namespace
} // namespace korvan

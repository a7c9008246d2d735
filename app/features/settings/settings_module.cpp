/*
 * Describes the settings feature to the program: its services, the holder offered at the root,
 * three routes and a menu entry. The page makers join screens to the router, the session and the
 * service locator through callbacks. Single-user mode lives in one shared SettingsCubit, whereas
 * the reminder page gets a fresh cubit each time it is opened. Services are made on first use, and
 * making one pulls in those it needs: SettingsCubit asks for AppSettings, which asks for the
 * PreferencesStore.
 */
#include "features/settings/settings_module.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "core/di/service_locator.h"
#include "core/root/root_providers.h"
#include "core/theme/theme_bloc.h"
#include "core/update/update_prompt_helper.h"
#include "core/update/version_text.h"
#include "features/settings/app_settings.h"
#include "features/settings/blocs/reminder_defaults_cubit.h"
#include "features/settings/blocs/settings_cubit.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/ui/reminder_settings_screen.h"
#include "features/settings/ui/settings_screen.h"
#include "features/settings/ui/theme_settings_view.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Goes to the settings page when there is nothing to pop. The callback keeps a reference to the
// router, so the router must outlive the page that holds it.
std::function<void()> backToSettings(AppRouter &router)
{
    return [&router] {
        if (!router.pop())
            router.go(u"/settings"_s);
    };
}

QCoro::Task<std::optional<QString>> runningVersionText()
{
    // Never waits; it is a coroutine only to give the version text in the form of a task.
    co_return appVersionString();
}

void manualUpdateCheck(QWidget *context)
{
    launch(UpdatePromptHelper::showManualUpdateCheck(context));
}

RoutePage settingsPage(AppRouter &router, const RouteState &, QWidget *parent)
{
    // The callbacks below copy this shared pointer, so the session stays alive as long as the
    // screen can call them.
    auto session = router.session();
    auto *screen = new SettingsScreen({.settings = sl().get<SettingsCubit>(),
                                       .currentStaffName = [session]() -> std::optional<QString> {
                                           // Looked up at each call, so the name follows the
                                           // session's current member; nullopt means there is
                                           // none. The name is copied into the result, which
                                           // therefore does not point into the session's state.
                                           const auto &member = session->state().currentStaffMember;
                                           return member ? std::optional(member->name) : std::nullopt;
                                       },
                                       .signOut = [session] { launch(session->signOut()); },
                                       .open = [&router](const QString &routeName) { router.pushNamed(routeName); },
                                       .versionText = runningVersionText,
                                       .checkForUpdates = manualUpdateCheck},
                                      parent);
    return RoutePage{.widget = screen};
}

RoutePage themeSettingsPage(AppRouter &router, const RouteState &, QWidget *parent)
{
    return RoutePage{.widget = new ThemeSettingsView(sl().get<ThemeBloc>(), backToSettings(router), parent)};
}

RoutePage reminderSettingsPage(AppRouter &router, const RouteState &, QWidget *parent)
{
    // A new cubit for each visit starts with an empty list and loads afresh, so nothing is carried
    // over from another staff member's session.
    auto cubit = std::make_shared<ReminderDefaultsCubit>(
        ReminderDefaultsSources::of(router.session(), sl().get<SettingsRepository>()));
    auto *screen = new ReminderSettingsScreen(cubit, backToSettings(router), parent);
    // The route keeps the cubit as a holder besides the screen's own shared pointer.
    return RoutePage{.widget = screen, .holders = {cubit}};
}

} // namespace

FeatureModule settingsModule()
{
    return {
        .name = u"settings"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                // Hands on the store the locator already shares, so whoever reads preferences
                // through AppSettings sees the same ones as direct users of the store.
                registry.registerLazySingleton<AppSettings>(
                    [] { return std::make_shared<AppSettings>(AppSettings{sl().get<PreferencesStore>()}); });
                registry.registerLazySingleton<SettingsRepository>(
                    [] { return std::make_shared<SettingsRepository>(sl().get<supabase::Client>()); });
                // The SettingsCubit constructor reads the remembered mode and calls this callback
                // at once, so the SessionCubit must be obtainable from the locator by the time the
                // cubit is first asked for.
                registry.registerLazySingleton<SettingsCubit>([] {
                    return std::make_shared<SettingsCubit>(sl().get<AppSettings>()->preferences, [](bool value) {
                        sl().get<SessionCubit>()->setIsSingleUserMode(value);
                    });
                });
            },
        .provideRootHolders =
            [](RootProviders &providers) {
                // Gives out the locator's instance rather than a second one, so the settings page
                // and the holders at the root share one state.
                providers.provide<SettingsCubit>([] { return sl().get<SettingsCubit>(); });
            },
        .routes = {{u"/settings"_s, u"settings"_s, true, settingsPage},
                   {u"/settings/themeSettings"_s, u"themeSettings"_s, true, themeSettingsPage},
                   {u"/settings/reminderSettings"_s, u"reminder-settings"_s, true, reminderSettingsPage}},
        .menuEntries = {{.label = u"Impostazioni"_s,
                         .routeName = u"settings"_s,
                         .path = u"/settings"_s,
                         .position = 50,
                         .icon = KorvanIcon::settings}},
    };
}

} // namespace korvan

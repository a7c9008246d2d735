/*
 * Builds the core service registry at start-up. init creates the backend client from the resolved
 * configuration, waits for its initialisation and only then has registerEntries fill sl(), so none
 * of these entries exists while the client is still initialising. Some entries are instances made
 * at once, others are factories that fetch their own dependencies from sl() when first asked for.
 */
#include "core/root/service_registry_init.h"

#include "core/blocs/session/session_cubit.h"
#include "core/config/public_address.h"
#include "core/data/preferences_store.h"
#include "core/data/user_folders.h"
#include "core/di/service_locator.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/lifecycle/units_in_flight.h"
#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "core/modules/feature_module.h"
#include "core/root/main_window_notices.h"
#include "core/theme/theme_bloc.h"
#include "core/utils/url_launcher.h"

#include <supabase/client.h>

#include <QDir>

namespace korvan {

namespace {

std::shared_ptr<supabase::Client> makeClient(const BackendConfig &config)
{
    supabase::ClientOptions options;
    options.sessionStoragePath = QDir(korvanConfigFolder()).filePath(QStringLiteral("auth_session.json"));
    return std::make_shared<supabase::Client>(QUrl(config.url), config.publishableKey, options);
}

void registerEntries(const std::shared_ptr<supabase::Client> &client, const PublicAddress &publicAddress)
{
    ServiceLocator &registry = sl();
    registry.registerSingleton<supabase::Client>(client);
    registry.registerSingleton<PublicAddress>(std::make_shared<PublicAddress>(publicAddress));
    registry.registerLazySingleton<UrlLauncher>([] { return std::make_shared<UrlLauncher>(); });
    registry.registerSingleton<PreferencesStore>(
        std::make_shared<PreferencesStore>(PreferencesStore::defaultFilePath()));
    // The body runs at the first request for the cubit, not here, so SessionLoads::registered() is
    // called that late too.
    registry.registerLazySingleton<SessionCubit>([] {
        return std::make_shared<SessionCubit>(sl().get<supabase::Client>(), SessionLoads::registered(),
                                              sl().get<PreferencesStore>());
    });
    registry.registerLazySingleton<ThemeBloc>([] { return std::make_shared<ThemeBloc>(sl().get<PreferencesStore>()); });
    registry.registerLazySingleton<AppLifecycle>([] { return std::make_shared<AppLifecycle>(); });
    // Made at once, unlike its lazy neighbours, and over the very client registered above.
    registry.registerSingleton<UnitsInFlight>(UnitsInFlight::over(*client));
    registry.registerLazySingleton<MainWindowNotices>([] { return std::make_shared<MainWindowNotices>(); });
    registry.registerLazySingleton<WhatsAppService>(
        [] { return std::make_shared<WhatsAppService>(sl().get<supabase::Client>()); });
    registry.registerLazySingleton<EmailService>(
        [] { return std::make_shared<EmailService>(sl().get<supabase::Client>()); });
    // Comes last: the core entries are in place by now, so a module can look one up while it
    // registers.
    registerModuleServices(featureModules(), registry);
}

} // namespace

QCoro::Task<> init(const DotEnv &env)
{
    // Thrown inside the coroutine, so the caller gets it on awaiting the task; no client has been
    // made by then.
    if (!env.isInitialized())
        throw DotEnvError("NotInitializedError");
    const std::shared_ptr<supabase::Client> client = makeClient(resolveBackendConfig(env));
    co_await client->initialize();
    // env is a reference read again after the wait, so the caller's DotEnv must live until the
    // task ends.
    registerEntries(client, resolvePublicAddress(env));
}

} // namespace korvan

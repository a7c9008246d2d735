#include "core/root/service_registry_init.h"

#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "core/data/user_folders.h"
#include "core/di/service_locator.h"
#include "core/theme/theme_bloc.h"
#include "features/auth/blocs/auth_cubit.h"
#include "features/company/data/company_repository.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/store/data/store_repository.h"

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

std::optional<QString> currentStoreIdOfSession()
{
    const auto &store = sl().get<SessionCubit>()->state().currentStore;
    return store ? store->id : std::nullopt;
}

void registerEntries(const std::shared_ptr<supabase::Client> &client)
{
    ServiceLocator &registry = sl();
    registry.registerSingleton<supabase::Client>(client);
    registry.registerSingleton<PreferencesStore>(
        std::make_shared<PreferencesStore>(PreferencesStore::defaultFilePath()));
    registry.registerLazySingleton<CompanyRepository>(
        [] { return std::make_shared<CompanyRepository>(sl().get<supabase::Client>()); });
    registry.registerLazySingleton<StoreRepository>(
        [] { return std::make_shared<StoreRepository>(sl().get<supabase::Client>()); });
    registry.registerLazySingleton<StaffRepository>(
        [] { return std::make_shared<StaffRepository>(sl().get<supabase::Client>(), currentStoreIdOfSession); });
    registry.registerLazySingleton<SessionCubit>([] {
        return std::make_shared<SessionCubit>(sl().get<supabase::Client>(), SessionRepositories::registered(),
                                              sl().get<PreferencesStore>());
    });
    registry.registerLazySingleton<ThemeBloc>([] { return std::make_shared<ThemeBloc>(sl().get<PreferencesStore>()); });
    registry.registerLazySingleton<AuthCubit>([] {
        return std::make_shared<AuthCubit>(sl().get<supabase::Client>(), sl().get<StaffRepository>(),
                                           [] { sl().get<SessionCubit>()->initializeSession(); });
    });
}

} // namespace

QCoro::Task<> init(const DotEnv &env)
{
    if (!env.isInitialized())
        throw DotEnvError("NotInitializedError");
    const std::shared_ptr<supabase::Client> client = makeClient(resolveBackendConfig(env));
    co_await client->initialize();
    registerEntries(client);
}

} // namespace korvan

#pragma once

#include "core/di/service_locator.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/lifecycle/units_in_flight.h"
#include "core/modules/feature_module.h"
#include "core/root/main_window_notices.h"

#include <supabase/client.h>

#include <memory>

namespace korvan::testing {

// The registry's entries of the program's features over a client, as the program's start makes them, for a
// test that runs the program's pages without that start (the home page builds its cards' holders from
// them). The test resets the registry when it ends.
inline void registerProgramServices(const std::shared_ptr<supabase::Client> &client)
{
    sl().registerSingleton<supabase::Client>(client);
    sl().registerLazySingleton<AppLifecycle>([] { return std::make_shared<AppLifecycle>(); });
    // The run's count, unless the test keeps one of its own already (it watches the program's close).
    if (!sl().isRegistered<UnitsInFlight>())
        sl().registerSingleton<UnitsInFlight>(UnitsInFlight::over(*client));
    sl().registerLazySingleton<MainWindowNotices>([] { return std::make_shared<MainWindowNotices>(); });
    registerModuleServices(featureModules(), sl());
}

} // namespace korvan::testing

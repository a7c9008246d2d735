#pragma once

#include "core/di/service_locator.h"

#include <functional>
#include <memory>

namespace korvan {

// The application-wide state holders placed above the root screen. Each is created when the UI
// first reads its type (with the extra step its provider adds) and is then shared by every page.
class RootProviders final
{
public:
    template<typename T>
    void provide(std::function<std::shared_ptr<T>()> create)
    {
        m_holders.registerLazySingleton<T>(std::move(create));
    }

    template<typename T>
    [[nodiscard]] std::shared_ptr<T> read()
    {
        return m_holders.get<T>();
    }

    template<typename T>
    [[nodiscard]] bool provides() const
    {
        return m_holders.isRegistered<T>();
    }

private:
    ServiceLocator m_holders;
};

// The root holders that exist so far, each obtained from the registry.
[[nodiscard]] std::shared_ptr<RootProviders> makeRootProviders();

} // namespace korvan

#pragma once

#include "core/time/clock.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvan {

class ProductsCubit;
class ProviderListCubit;

// What the line sheet reads around it: the store's providers, the store's default provider, the product
// catalogue of the device picker and the clock that says what today is.
struct OperationLineServices
{
    std::shared_ptr<ProviderListCubit> providers;
    // Read when a sheet opens or a type is chosen: the current store's default provider, if any.
    std::function<std::optional<QString>()> defaultProviderId;
    std::shared_ptr<ProductsCubit> products;
    std::shared_ptr<Clock> clock = Clock::system();
};

} // namespace korvan

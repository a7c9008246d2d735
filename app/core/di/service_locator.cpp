/*
 * Holds the registry, built on the first call to sl().
 */
#include "core/di/service_locator.h"

namespace korvan {

ServiceLocator &sl()
{
    static ServiceLocator registry;
    return registry;
}

} // namespace korvan

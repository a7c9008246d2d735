#pragma once

#include "common/gateway_config.h"
#include "db/pg_pool.h"

namespace korvan::gateway {

// What every service of the gateway shares; owned by main, outlives the services.
struct GatewayContext {
    GatewayConfig config;
    PgPool *pool = nullptr;
};

} // namespace korvan::gateway

#pragma once

#include "gateway_context.h"
#include "http/http_server.h"

namespace korvan::gateway {

// Mounts every service of the gateway on its path prefix.
void installServices(HttpServer &server, GatewayContext &context);

} // namespace korvan::gateway

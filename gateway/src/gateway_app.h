#pragma once

#include "gateway_context.h"
#include "http/http_server.h"

namespace korvan::gateway {

// Mounts every HTTP service of the gateway on its path prefix; realtime lives with the listener instead.
void installServices(HttpServer &server, GatewayContext &context);

} // namespace korvan::gateway

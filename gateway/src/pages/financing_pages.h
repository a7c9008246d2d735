#pragma once

#include "gateway_context.h"
#include "http/http_server.h"

namespace korvan::gateway::pages {

// The customer's financing questionnaire at /financing/<session id> (and /financing, with no session): the
// same page for every id, which the page's own script reads from its address. It talks only to this
// origin's realtime socket, as a signed-out caller: the page carries the publishable key, which is public
// by design. Anything deeper under /financing answers 404.
[[nodiscard]] HttpResponse serveFinancingPage(const GatewayConfig &config, const HttpRequest &request);

// Mounts the page on /financing; its script and styles stay with the other static files.
void installFinancingPages(HttpServer &server, GatewayContext &context);

} // namespace korvan::gateway::pages

#pragma once

#include "gateway_context.h"
#include "http/http_server.h"

namespace korvan::gateway::pages {

// The page an order label's QR code opens, /orders/form/<id>: the same Italian page for every well-formed id,
// holding nothing of the order (the id is read by the page's own script from its address). On a computer it
// hands the order to the program through its korvanapp:// link; on a phone it says to open the order on the
// shop's computer. Anything else under /orders answers 404.
[[nodiscard]] HttpResponse serveOrderLinkPage(const GatewayConfig &config, const HttpRequest &request);

// Mounts the page on /orders; its script and styles stay with the other static files.
void installOrderLinkPages(HttpServer &server, GatewayContext &context);

} // namespace korvan::gateway::pages

#pragma once

#include "gateway_context.h"
#include "http/http_server.h"

namespace korvan::gateway::pages {

// The phone's upload page at /upload/<type>/<id>?companyId=…&token=…: served only when the token is genuine,
// unexpired and names exactly the company and record of the link (an unknown type meaning a ticket);
// otherwise the Italian page that says the link is not valid, with 403. Both come from <web root>/upload/.
[[nodiscard]] HttpResponse serveUploadPage(const GatewayConfig &config, const HttpRequest &request);

// Mounts the upload page on /upload; its scripts and styles stay with the other static files.
void installUploadPages(HttpServer &server, GatewayContext &context);

} // namespace korvan::gateway::pages

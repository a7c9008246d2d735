#include "pages/order_link_pages.h"

#include "pages/public_page.h"

namespace korvan::gateway::pages {

namespace {

// The page runs only its own script and styles and may not be framed; it may leave for the program's link.
constexpr QByteArrayView kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'none'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'";

// Record ids are UUIDs; a looser id could carry text into the program's router.
const QRegularExpression &orderPaths()
{
    static const QRegularExpression pattern(
        QStringLiteral("^/orders/form/[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}/?$"));
    return pattern;
}

} // namespace

HttpResponse serveOrderLinkPage(const GatewayConfig &config, const HttpRequest &request)
{
    return pageAtMatchingPath(config.webRoot, request, orderPaths(), QStringLiteral("orders/form.html"), kPagePolicy);
}

void installOrderLinkPages(HttpServer &server, GatewayContext &context)
{
    const GatewayContext *shared = &context;
    server.route(QStringLiteral("/orders"), [shared](const HttpRequest &request) {
        return answeredAtOnce(serveOrderLinkPage(shared->config, request));
    });
}

} // namespace korvan::gateway::pages

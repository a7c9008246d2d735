#include "pages/order_link_pages.h"

#include "pages/public_page.h"

#include <QRegularExpression>

namespace korvan::gateway::pages {

namespace {

// The page runs only its own script and styles and may not be framed; it may leave for the program's link.
constexpr QByteArrayView kPagePolicy = "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                                       "connect-src 'none'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'";

bool isOrderPath(const QString &path)
{
    // Record ids are UUIDs; a looser id could carry text into the program's router.
    static const QRegularExpression pattern(QStringLiteral(
        "^/orders/form/[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}/?$"));
    return pattern.match(path).hasMatch();
}

} // namespace

HttpResponse serveOrderLinkPage(const GatewayConfig &config, const HttpRequest &request)
{
    if (request.method != "GET" && request.method != "HEAD")
        return HttpResponse::json(405, QByteArray(R"({"message":"method not allowed"})"));
    if (!isOrderPath(request.path))
        return HttpResponse::json(404, QByteArray(R"({"message":"not found"})"));
    return publicPage(config.webRoot, QStringLiteral("orders/form.html"), 200, kPagePolicy);
}

void installOrderLinkPages(HttpServer &server, GatewayContext &context)
{
    const GatewayContext *shared = &context;
    server.route(QStringLiteral("/orders"), [shared](HttpRequest request) -> QCoro::Task<HttpResponse> {
        co_return serveOrderLinkPage(shared->config, request);
    });
}

} // namespace korvan::gateway::pages

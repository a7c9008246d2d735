#include "pages/financing_pages.h"

#include "pages/public_page.h"

#include <QRegularExpression>

namespace korvan::gateway::pages {

namespace {

// The page runs only its own script and styles, opens only this origin's socket and may not be framed.
constexpr QByteArrayView kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'";

// Where the page file holds the publishable key; the key is base64url text, so it needs no escaping, and
// anything else put there is refused rather than written into the page.
constexpr QByteArrayView kKeyMark = "__KORVAN_PUBLISHABLE_KEY__";

const QRegularExpression &financingPaths()
{
    static const QRegularExpression pattern(QStringLiteral("^/financing(/[^/]*)?/?$"));
    return pattern;
}

bool isPlainKey(const QByteArray &key)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]*$"));
    return pattern.match(QString::fromLatin1(key)).hasMatch();
}

} // namespace

HttpResponse serveFinancingPage(const GatewayConfig &config, const HttpRequest &request)
{
    HttpResponse response = pageAtMatchingPath(config.webRoot, request, financingPaths(),
                                               QStringLiteral("financing/index.html"), kPagePolicy);
    if (response.status == 200)
        response.body.replace(kKeyMark, isPlainKey(config.anonKey) ? config.anonKey : QByteArray());
    return response;
}

void installFinancingPages(HttpServer &server, GatewayContext &context)
{
    const GatewayContext *shared = &context;
    server.route(QStringLiteral("/financing"), [shared](const HttpRequest &request) {
        return answeredAtOnce(serveFinancingPage(shared->config, request));
    });
}

} // namespace korvan::gateway::pages

/*
 * Serves one of two static pages, depending on whether the token in the query is genuine and
 * speaks for the very record in the link. The grant is verified first and then compared with the
 * path and the company; failing either gives the same 403 page, so the answer does not tell which
 * check failed. The route handler does all this at once, without waiting on anything.
 */
#include "pages/upload_pages.h"

#include "functions/upload_link.h"
#include "pages/public_page.h"

namespace korvan::gateway::pages {

namespace {

// The page runs only its own scripts and styles, talks only to its own origin, shows the photos it stages
// from blob: links and may not be framed.
constexpr QByteArrayView kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob: data:; "
    "connect-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'";

bool linkMatchesGrant(const HttpRequest &request, const functions::UploadGrant &grant)
{
    // /upload/ticket/42 gives four segments, the first one empty; a trailing slash makes a fifth
    // and the link no longer matches.
    const QStringList segments = request.path.split(u'/');
    // "", "upload", type, id
    if (segments.size() != 4)
        return false;
    // Decoded after the split, so a slash still escaped in the id is not taken for a separator.
    const QString parentId = QUrl::fromPercentEncoding(segments[3].toUtf8());
    return functions::parentKindOfLink(segments[2]).name == grant.parentType && parentId == grant.parentId &&
           request.queryValue(u"companyId") == grant.companyId;
}

HttpResponse page(const GatewayConfig &config, const QString &file, int status)
{
    return publicPage(config.webRoot, QStringLiteral("upload/") + file, status, kPagePolicy);
}

} // namespace

HttpResponse serveUploadPage(const GatewayConfig &config, const HttpRequest &request)
{
    if (request.method != "GET" && request.method != "HEAD")
        return HttpResponse::json(405, QByteArray(R"({"message":"method not allowed"})"));
    const std::optional<functions::UploadGrant> grant =
        functions::verifyUploadGrant(request.queryValue(u"token").toUtf8(), config.jwtSecret);
    if (!grant || !linkMatchesGrant(request, *grant))
        return page(config, QStringLiteral("invalid.html"), 403);
    return page(config, QStringLiteral("index.html"), 200);
}

void installUploadPages(HttpServer &server, GatewayContext &context)
{
    // The route keeps this pointer, so the context has to outlive the server's use of it.
    const GatewayContext *shared = &context;
    server.route(QStringLiteral("/upload"), [shared](const HttpRequest &request) {
        return answeredAtOnce(serveUploadPage(shared->config, request));
    });
}

} // namespace korvan::gateway::pages

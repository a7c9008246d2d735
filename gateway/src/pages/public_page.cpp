/*
 * Reads a page from disk on every call and wraps it in a response with fixed headers. The
 * path-matching entry checks the method first, then the path, and hands over to the plain one,
 * which can still answer 404 when the file does not open.
 */
#include "pages/public_page.h"

#include <QDir>
#include <QFile>

namespace korvan::gateway::pages {

HttpResponse publicPage(const QString &webRoot, const QString &file, int status, QByteArrayView policy)
{
    QFile source(QDir(webRoot).filePath(file));
    if (!source.open(QIODevice::ReadOnly))
        return HttpResponse::json(404, QByteArray(R"({"message":"not found"})"));
    HttpResponse response;
    response.status = status;
    response.body = source.readAll();
    response.setHeader("Content-Type", "text/html; charset=utf-8");
    response.setHeader("Content-Security-Policy", policy.toByteArray());
    response.setHeader("X-Content-Type-Options", "nosniff");
    response.setHeader("Referrer-Policy", "no-referrer");
    response.setHeader("Cache-Control", "no-store");
    return response;
}

HttpResponse pageAtMatchingPath(const QString &webRoot, const HttpRequest &request, const QRegularExpression &paths,
                                const QString &file, QByteArrayView policy)
{
    if (request.method != "GET" && request.method != "HEAD")
        return HttpResponse::json(405, QByteArray(R"({"message":"method not allowed"})"));
    // The match looks anywhere in the path, so a pattern meant for whole paths brings its own
    // anchors: an unanchored /a also accepts /x/a/b.
    if (!paths.match(request.path).hasMatch())
        return HttpResponse::json(404, QByteArray(R"({"message":"not found"})"));
    return publicPage(webRoot, file, 200, policy);
}

} // namespace korvan::gateway::pages

/*
 * Answers GET and HEAD requests from files below a root folder. The request path is first checked
 * as text, segment by segment, and only then joined to the root and looked up on disk. A path that
 * gives no file may fall back to the root page before the answer becomes 404.
 */
#include "http/static_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace korvan::gateway {

std::optional<QString> staticFilePath(const QString &root, const QString &requestPath)
{
    if (root.isEmpty() || requestPath.contains(u'\\') || requestPath.contains(QChar(0)))
        return std::nullopt;
    // "/a/b/" splits into "", "a", "b", ""; dropping the outer empties leaves a and b. "/" leaves
    // nothing, which names the root itself. An empty segment further in, as in "/a//b", is refused
    // below.
    QStringList segments = requestPath.split(u'/');
    if (!segments.isEmpty() && segments.front().isEmpty())
        segments.removeFirst();
    if (!segments.isEmpty() && segments.back().isEmpty())
        segments.removeLast();
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return std::nullopt;
    }
    QString path = QDir(root).filePath(segments.join(u'/'));
    if (QFileInfo(path).isDir())
        path = QDir(path).filePath(QStringLiteral("index.html"));
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

HttpResponse serveStaticFile(const QString &root, const HttpRequest &request)
{
    if (request.method != "GET" && request.method != "HEAD")
        return HttpResponse::json(405, QByteArray(R"({"message":"method not allowed"})"));
    std::optional<QString> path = staticFilePath(root, request.path);
    // A dot anywhere in the path rules out the fallback, so a missing /app.js gets 404 instead of
    // a page of HTML.
    if (!path && !request.path.contains(u'.'))
        path = staticFilePath(root, QStringLiteral("/"));
    if (!path)
        return HttpResponse::json(404, QByteArray(R"({"message":"not found"})"));
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return HttpResponse::json(404, QByteArray(R"({"message":"not found"})"));
    HttpResponse response;
    // Read for HEAD as well, since serializeResponse() takes Content-Length from the body before
    // leaving it out.
    response.body = file.readAll();
    response.setHeader("Content-Type", QMimeDatabase().mimeTypeForFile(*path).name().toUtf8());
    response.setHeader("X-Content-Type-Options", "nosniff");
    // Browsers may keep a copy but must check back before reusing it.
    response.setHeader("Cache-Control", "no-cache");
    return response;
}

} // namespace korvan::gateway

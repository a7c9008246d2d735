#pragma once

#include "http/http_message.h"

#include <optional>

namespace korvan::gateway {

// Maps a request path to a file below root, or nothing when a segment is empty, "." or "..", holds a
// backslash or a NUL, or the file is missing. "/" and folders serve their index.html.
[[nodiscard]] std::optional<QString> staticFilePath(const QString &root, const QString &requestPath);

// Serves the public web pages; unknown paths under a page's folder fall back to the root index.html so that
// the pages' own routes (e.g. /upload/<type>/<id>) load.
[[nodiscard]] HttpResponse serveStaticFile(const QString &root, const HttpRequest &request);

} // namespace korvan::gateway

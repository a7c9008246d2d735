#pragma once

#include "http/http_message.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <QString>

namespace korvan::gateway::pages {

// A public HTML page from the web root, under its own content policy, never cached, sniffed or referred;
// 404 when the file is missing.
[[nodiscard]] HttpResponse publicPage(const QString &webRoot, const QString &file, int status, QByteArrayView policy);

// The one page served at every path the pattern matches, as publicPage with 200; only GET and HEAD (else 405),
// and 404 for any other path.
[[nodiscard]] HttpResponse pageAtMatchingPath(const QString &webRoot, const HttpRequest &request,
                                              const QRegularExpression &paths, const QString &file,
                                              QByteArrayView policy);

} // namespace korvan::gateway::pages

#pragma once

#include "http/http_message.h"

#include <QByteArrayView>
#include <QString>

namespace korvan::gateway::pages {

// A public HTML page from the web root, under its own content policy, never cached, sniffed or referred;
// 404 when the file is missing.
[[nodiscard]] HttpResponse publicPage(const QString &webRoot, const QString &file, int status, QByteArrayView policy);

} // namespace korvan::gateway::pages

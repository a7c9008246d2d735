#pragma once

#include "core/config/dot_env.h"

#include <QUrl>

namespace korvan {

// Where phones and browsers reach the program's public pages (the phone upload, its success page, the
// financing form): KORVAN_PUBLIC_BASE_URL of the .env, else the backend's own address, which serves them.
// Every public link and QR code of the program is built here, so one setting moves them all.
class PublicAddress final
{
public:
    explicit PublicAddress(QUrl base) : m_base(std::move(base)) {}

    // The page at a location such as "/upload/ticket/<id>?companyId=…&token=…".
    [[nodiscard]] QUrl page(const QString &location) const;
    [[nodiscard]] const QUrl &base() const { return m_base; }

private:
    QUrl m_base;
};

[[nodiscard]] PublicAddress resolvePublicAddress(const DotEnv &env);

} // namespace korvan

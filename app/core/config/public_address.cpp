/*
 * Joins the configured base address and a page's location into one URL, whether or not either side
 * brings the slash between them.
 */
#include "core/config/public_address.h"

namespace korvan {

QUrl PublicAddress::page(const QString &location) const
{
    QString base = m_base.toString(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    // Strict parsing makes a malformed location an invalid URL instead of a silently corrected
    // one.
    return QUrl(base + (location.startsWith(u'/') ? location : u'/' + location), QUrl::StrictMode);
}

PublicAddress resolvePublicAddress(const DotEnv &env)
{
    const QString given = env.value(QStringLiteral("KORVAN_PUBLIC_BASE_URL")).value_or(QString()).trimmed();
    return PublicAddress(QUrl(given.isEmpty() ? resolveBackendConfig(env).url : given));
}

} // namespace korvan

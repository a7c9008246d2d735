/*
 * Decides where a link may send a browser and builds the link addresses and their fragments.
 * RedirectPolicy parses its entries once, when constructed; allows compares a target with them,
 * and choose falls back to the site URL. formEncode is the shared encoder for the query of
 * verifyLink and for withFragment, whose pairs sessionFragment and errorFragment can supply.
 */
#include "auth/auth_links.h"

#include <algorithm>

namespace korvan::gateway::auth {

namespace {

// Fills in the default port, so that an https entry without a port matches a target that spells
// out 443. Another scheme without a port gives -1 and equals only another URL without one.
int effectivePort(const QUrl &url)
{
    if (url.port() != -1)
        return url.port();
    if (url.scheme() == u"https")
        return 443;
    if (url.scheme() == u"http")
        return 80;
    return -1;
}

bool pathWithin(const QString &path, QString base)
{
    if (base.isEmpty() || base == u"/")
        return true;
    if (base.endsWith(u'/'))
        base.chop(1);
    // The slash after the base keeps "/app" from admitting "/apple", while "/app" itself and
    // "/app/x" pass.
    return path == base || path.startsWith(base + u'/');
}

QString escape(const QString &text)
{
    // Blanks are exempt from the percent-encoding so that they can become '+' afterwards. A real
    // '+' is "%2B" by then, so "a b+c" gives "a+b%2Bc".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, " ")).replace(u' ', u'+');
}

} // namespace

RedirectPolicy::RedirectPolicy(QString siteUrl, const QStringList &allowed) : m_siteUrl(std::move(siteUrl))
{
    for (const QString &entry : allowed) {
        const QUrl url(entry, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            m_allowed.append(url);
    }
    // The site URL counts as an entry too. It is read from the member because the parameter has
    // been moved from.
    const QUrl site(m_siteUrl, QUrl::StrictMode);
    if (site.isValid() && !site.scheme().isEmpty())
        m_allowed.append(site);
}

bool RedirectPolicy::allows(const QString &target) const
{
    const QUrl url(target, QUrl::StrictMode);
    // Credentials in the authority are how "http://allowed@evil" tricks a prefix match; refuse them outright.
    if (!url.isValid() || url.scheme().isEmpty() || !url.userInfo().isEmpty() || url.isRelative())
        return false;
    return std::any_of(m_allowed.begin(), m_allowed.end(), [&](const QUrl &entry) {
        if (url.scheme().compare(entry.scheme(), Qt::CaseInsensitive) != 0)
            return false;
        // The scheme has matched by now; port and path of an entry without host are not compared.
        if (entry.host().isEmpty())
            return true;
        return url.host().compare(entry.host(), Qt::CaseInsensitive) == 0 &&
               effectivePort(url) == effectivePort(entry) && pathWithin(url.path(), entry.path());
    });
}

QString RedirectPolicy::choose(const QString &requested) const
{
    return !requested.isEmpty() && allows(requested) ? requested : m_siteUrl;
}

QString formEncode(FormPairs pairs)
{
    // Stable, so pairs with the same key keep their order. The pairs of verifyLink come out as
    // redirect_to, token, type.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList parts;
    for (const auto &[key, value] : pairs)
        parts.append(escape(key) + u'=' + escape(value));
    return parts.join(u'&');
}

QString withFragment(const QString &target, const FormPairs &pairs)
{
    const qsizetype hash = target.indexOf(u'#');
    return (hash < 0 ? target : target.left(hash)) + u'#' + formEncode(pairs);
}

FormPairs sessionFragment(const QString &accessToken, qint64 expiresAt, qint64 expiresIn, const QString &refreshToken,
                          const QString &type)
{
    return {{QStringLiteral("access_token"), accessToken},
            {QStringLiteral("expires_at"), QString::number(expiresAt)},
            {QStringLiteral("expires_in"), QString::number(expiresIn)},
            {QStringLiteral("refresh_token"), refreshToken},
            {QStringLiteral("token_type"), QStringLiteral("bearer")},
            {QStringLiteral("type"), type}};
}

FormPairs errorFragment(int status, const QString &code, const QString &description)
{
    // Any status not named below, 422 or 429 for instance, stays "server_error"; error_code tells
    // those apart.
    QString error = QStringLiteral("server_error");
    if (status == 400)
        error = QStringLiteral("invalid_request");
    else if (status == 401)
        error = QStringLiteral("unauthorized_client");
    else if (status == 403)
        error = QStringLiteral("access_denied");
    return {{QStringLiteral("error"), error},
            {QStringLiteral("error_code"), code},
            {QStringLiteral("error_description"), description}};
}

QString verifyLink(const QString &publicUrl, const QString &token, const QString &type, const QString &redirectTo)
{
    QString base = publicUrl;
    while (base.endsWith(u'/'))
        base.chop(1);
    // The landing page is encoded as a value, so its own '?' and '&' cannot end it or add
    // parameters to the link.
    return base + QStringLiteral("/auth/v1/verify?") +
           formEncode({{QStringLiteral("token"), token},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("redirect_to"), redirectTo}});
}

} // namespace korvan::gateway::auth

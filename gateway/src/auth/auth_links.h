#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace korvan::gateway::auth {

using FormPairs = QList<QPair<QString, QString>>;

// The longest redirect_to a request may name. A landing page's address is far shorter; a longer one would be
// percent-encoded into the link, its mail and its row, each a copy, and an allowed entry without host admits
// targets of any length.
constexpr qsizetype kMaxRedirectCharacters = 4096;

// Where links may send a browser: the site URL and the configured entries. An entry allows URLs of its
// scheme, host and port whose path lies at or below its own; an entry without host (`korvanapp://`)
// allows every URL of that scheme. Anything else would make the service an open redirect.
class RedirectPolicy final
{
public:
    RedirectPolicy(QString siteUrl, const QStringList &allowed);

    [[nodiscard]] bool allows(const QString &target) const;
    // The target when allowed, else the site URL.
    [[nodiscard]] QString choose(const QString &requested) const;
    [[nodiscard]] const QString &siteUrl() const { return m_siteUrl; }

private:
    QString m_siteUrl;
    QList<QUrl> m_allowed;
};

// Form encoding of the link fragments: keys sorted, blanks as '+', everything but [A-Za-z0-9-_.~] escaped.
[[nodiscard]] QString formEncode(FormPairs pairs);
// The target with its fragment replaced by the encoded pairs.
[[nodiscard]] QString withFragment(const QString &target, const FormPairs &pairs);

// The fragment of a link that signed the visitor in, and of one that failed, as the clients parse them.
[[nodiscard]] FormPairs sessionFragment(const QString &accessToken, qint64 expiresAt, qint64 expiresIn,
                                        const QString &refreshToken, const QString &type);
[[nodiscard]] FormPairs errorFragment(int status, const QString &code, const QString &description);

// The address a mail carries: the service's verify endpoint with the token, its type and the landing page.
[[nodiscard]] QString verifyLink(const QString &publicUrl, const QString &token, const QString &type,
                                 const QString &redirectTo);

} // namespace korvan::gateway::auth

#pragma once

#include "auth/auth_settings.h"
#include "auth/auth_store.h"

#include <QString>

namespace korvan::gateway::auth {

struct MailText
{
    QString subject;
    QString body;

    bool operator==(const MailText &) const = default;
};

// The Italian text of the mail that carries a link of the given type (signup, invite, recovery,
// magiclink, email_change): the link and how long it lasts, nothing a person could not use.
[[nodiscard]] MailText mailFor(const QString &type, const QString &actionLink, qint64 lifetimeSeconds);

// Issues a link for the user and writes its mail to the outbox, within the store's transaction.
QCoro::Task<IssuedLink> mailLink(AuthStore &store, const AuthSettings &settings, UserRecord user, QString type,
                                 QString redirectTo, QString recipient);

// The key under which sends to one address are counted; the address itself is not kept.
[[nodiscard]] QString addressLimitKey(const QString &normalizedEmail);

// A password link for the address when it belongs to a user; unknown addresses are counted, answered and
// worked on exactly like known ones. Returns the seconds to wait when a limit is used up (nothing is sent then).
// Returns once the limits are counted: the link and its mail are written afterwards by the thread's link writer,
// while the answer goes out, so that an address with an account, which has rows to write, is not answered later
// than one without. A database that refuses them is asked again for a few seconds; when it still refuses, the
// sends are uncounted. When the writer holds all the links it may, the ask is refused uncounted.
QCoro::Task<std::optional<qint64>> requestRecovery(PgPool &pool, const AuthSettings &settings, QString email,
                                                   QString redirectTo, QList<SendLimit> extraLimits);

} // namespace korvan::gateway::auth

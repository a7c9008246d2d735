#include "auth/auth_mail.h"

namespace korvan::gateway::auth {

MailText mailFor(const QString &type, const QString &actionLink, const QString &otp, qint64 lifetimeSeconds)
{
    const QString codeLine = QStringLiteral("\n\nIn alternativa inserisci il codice: %1\n").arg(otp);
    const qint64 hours = qMax<qint64>(1, (lifetimeSeconds + 3599) / 3600);
    const QString expiry = hours == 1 ? QStringLiteral("\nIl link vale una volta sola e scade tra un'ora.\n")
                                      : QStringLiteral("\nIl link vale una volta sola e scade tra %1 ore.\n").arg(hours);
    if (type == u"invite") {
        return {QStringLiteral("Sei stato invitato su KORVAN"),
                QStringLiteral("Ciao,\n\nsei stato invitato a collaborare su KORVAN. Apri questo link per scegliere la "
                               "tua password e accedere:\n\n%1")
                        .arg(actionLink)
                    + codeLine + expiry};
    }
    if (type == u"recovery") {
        return {QStringLiteral("Reimposta la tua password KORVAN"),
                QStringLiteral("Ciao,\n\nabbiamo ricevuto una richiesta di reimpostazione della password. Apri questo "
                               "link per sceglierne una nuova:\n\n%1")
                        .arg(actionLink)
                    + codeLine + expiry
                    + QStringLiteral("Se non hai chiesto tu il reset, ignora questa email: la password resta quella di "
                                     "prima.\n")};
    }
    if (type == u"magiclink") {
        return {QStringLiteral("Il tuo link di accesso a KORVAN"),
                QStringLiteral("Ciao,\n\napri questo link per accedere a KORVAN:\n\n%1").arg(actionLink) + codeLine + expiry};
    }
    if (type == u"email_change") {
        return {QStringLiteral("Conferma il nuovo indirizzo email"),
                QStringLiteral("Ciao,\n\napri questo link per confermare questo indirizzo come nuova email del tuo "
                               "account KORVAN:\n\n%1")
                        .arg(actionLink)
                    + codeLine + expiry};
    }
    return {QStringLiteral("Conferma la tua registrazione a KORVAN"),
            QStringLiteral("Ciao,\n\ngrazie per esserti registrato. Apri questo link per confermare il tuo indirizzo "
                           "email:\n\n%1")
                    .arg(actionLink)
                + codeLine + expiry};
}

QCoro::Task<IssuedLink> mailLink(AuthStore &store, const AuthSettings &settings, UserRecord user, QString type,
                                 QString redirectTo, QString recipient)
{
    IssuedLink link = co_await store.issueLink(user, type, redirectTo, settings.publicUrl, settings.linkSeconds);
    const MailText text = mailFor(type, link.actionLink, link.otp, settings.linkSeconds);
    const QJsonObject meta{{"type", type}, {"user_id", user.id}, {"action_link", link.actionLink}, {"redirect_to", redirectTo}};
    co_await store.queueMail(recipient, text.subject, text.body, meta);
    co_return link;
}

QString addressLimitKey(const QString &normalizedEmail)
{
    return QStringLiteral("mail:") + QString::fromLatin1(sha256Hex(normalizedEmail.toUtf8()));
}

QCoro::Task<std::optional<qint64>> requestRecovery(AuthStore store, const AuthSettings &settings, QString email,
                                                   QString redirectTo, QList<SendLimit> extraLimits)
{
    extraLimits.prepend(SendLimit{addressLimitKey(email), 1, settings.mailIntervalSeconds});
    const std::optional<qint64> wait = co_await store.takeSendSlots(extraLimits);
    if (!wait) {
        const std::optional<UserRecord> user = co_await store.userByEmail(email);
        if (user) {
            co_await mailLink(store, settings, *user, QStringLiteral("recovery"), redirectTo, user->email);
            PgStatement stamp{"update auth.users set recovery_sent_at = now() where id = $1::uuid", {user->id.toUtf8()}};
            co_await store.run(std::move(stamp));
        }
    }
    co_await store.commit();
    co_return wait;
}

} // namespace korvan::gateway::auth

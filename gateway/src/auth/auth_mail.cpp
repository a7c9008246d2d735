#include "auth/auth_mail.h"

namespace korvan::gateway::auth {

MailText mailFor(const QString &type, const QString &actionLink, qint64 lifetimeSeconds)
{
    struct Template
    {
        QStringView type;
        QStringView subject;
        QStringView intro;
        QStringView outro;
    };
    static const Template templates[] = {
        {u"invite", u"Sei stato invitato su KORVAN",
         u"sei stato invitato a collaborare su KORVAN. Apri questo link per scegliere la tua password e accedere:",
         u""},
        {u"recovery", u"Reimposta la tua password KORVAN",
         u"abbiamo ricevuto una richiesta di reimpostazione della password. Apri questo link per sceglierne una nuova:",
         u"Se non hai chiesto tu il reset, ignora questa email: la password resta quella di prima.\n"},
        {u"magiclink", u"Il tuo link di accesso a KORVAN", u"apri questo link per accedere a KORVAN:", u""},
        {u"email_change", u"Conferma il nuovo indirizzo email",
         u"apri questo link per confermare questo indirizzo come nuova email del tuo account KORVAN:", u""},
        {u"signup", u"Conferma la tua registrazione a KORVAN",
         u"grazie per esserti registrato. Apri questo link per confermare il tuo indirizzo email:", u""},
    };
    const Template *chosen = &templates[std::size(templates) - 1];
    for (const Template &candidate : templates) {
        if (candidate.type == type)
            chosen = &candidate;
    }
    const qint64 hours = qMax<qint64>(1, (lifetimeSeconds + 3599) / 3600);
    const QString expiry = hours == 1 ? QStringLiteral("Il link vale una volta sola e scade tra un'ora.\n")
                                      : QStringLiteral("Il link vale una volta sola e scade tra %1 ore.\n").arg(hours);
    // Only the link: the program has no field where a one-time code could be typed.
    const QString body =
        QStringLiteral("Ciao,\n\n%1\n\n%2\n\n%3%4").arg(chosen->intro, actionLink, expiry, chosen->outro);
    return {chosen->subject.toString(), body};
}

namespace {

// One statement whatever the address: the link, its mail and the user's stamp are written only when the address
// belongs to a user, yet the database does the same work either way, so the answer's timing cannot tell a known
// address from an unknown one. A new link replaces the user's previous one, so only the latest mail works.
PgStatement recoveryStatement(const AuthSettings &settings, const QString &email, const QString &redirectTo)
{
    const QString type = QStringLiteral("recovery");
    const IssuedLink link = newLink(type, redirectTo, settings.publicUrl);
    const MailText text = mailFor(type, link.actionLink, settings.linkSeconds);
    return PgStatement{
        "with u as (select id, email from auth.users where email = $1),"
        " gone as (delete from auth.one_time_tokens where user_id in (select id from u) and token_type = $2),"
        " link as (insert into auth.one_time_tokens (user_id, token_type, token_hash, otp_hash, relates_to, expires_at)"
        "          select id, $2, $3, $4, email, now() + make_interval(secs => $5::bigint) from u),"
        " mail as (insert into outbox.messages (channel, recipient, subject, body, meta)"
        "          select 'email', email, $6, $7, jsonb_build_object('type', $2::text, 'user_id', id,"
        "                 'action_link', $8::text, 'redirect_to', $9::text) from u),"
        " stamp as (update auth.users set recovery_sent_at = now() where id in (select id from u))"
        " select 1",
        {email.toUtf8(), type.toUtf8(), sha256Hex(link.token.toUtf8()), sha256Hex((email + u':' + link.otp).toUtf8()),
         QByteArray::number(settings.linkSeconds), text.subject.toUtf8(), text.body.toUtf8(), link.actionLink.toUtf8(),
         redirectTo.toUtf8()}};
}

} // namespace

QCoro::Task<IssuedLink> mailLink(AuthStore &store, const AuthSettings &settings, UserRecord user, QString type,
                                 QString redirectTo, QString recipient)
{
    IssuedLink link = co_await store.issueLink(user, type, redirectTo, settings.publicUrl, settings.linkSeconds);
    const MailText text = mailFor(type, link.actionLink, settings.linkSeconds);
    const QJsonObject meta{
        {"type", type}, {"user_id", user.id}, {"action_link", link.actionLink}, {"redirect_to", redirectTo}};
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
        PgStatement recovery = recoveryStatement(settings, email, redirectTo);
        co_await store.run(std::move(recovery));
    }
    co_await store.commit();
    co_return wait;
}

} // namespace korvan::gateway::auth

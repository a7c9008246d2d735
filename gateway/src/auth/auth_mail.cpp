/*
 * Words the mails that carry links, and starts their sending. mailLink works on the caller's open
 * store and leaves the commit to the caller. requestRecovery counts the ask in a transaction of
 * its own, commits it, and then hands a finished link and text to the link writer without waiting
 * for it. Both take their words from mailFor.
 */
#include "auth/auth_mail.h"

#include "auth/link_writer.h"

namespace korvan::gateway::auth {

// The body is filled by one arg call with all four parts. Filled one after another, the percent
// escapes in the link, such as "%3A", could be taken for place markers.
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
    // The last row, signup, is the fallback for a type no row names, so the order of the table
    // matters and the pointer is never null.
    const Template *chosen = &templates[std::size(templates) - 1];
    for (const Template &candidate : templates) {
        if (candidate.type == type)
            chosen = &candidate;
    }
    // Rounded up to whole hours, with one as the least: 3600 seconds give 1, 3601 give 2, and 0
    // gives 1.
    const qint64 hours = qMax<qint64>(1, (lifetimeSeconds + 3599) / 3600);
    const QString expiry = hours == 1 ? QStringLiteral("Il link vale una volta sola e scade tra un'ora.\n")
                                      : QStringLiteral("Il link vale una volta sola e scade tra %1 ore.\n").arg(hours);
    // Only the link: the program has no field where a one-time code could be typed.
    const QString body =
        QStringLiteral("Ciao,\n\n%1\n\n%2\n\n%3%4").arg(chosen->intro, actionLink, expiry, chosen->outro);
    return {chosen->subject.toString(), body};
}

// The texts and the user are taken by value because the coroutine keeps them across its
// suspensions. The store and the settings are references and must outlive the task.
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
    // Texts that differ in case hash to different keys, so the address must be normalized first.
    // Sign-up, address change and recovery share this key, and with it one count per address.
    return QStringLiteral("mail:") + QString::fromLatin1(sha256Hex(normalizedEmail.toUtf8()));
}

QCoro::Task<std::optional<qint64>> requestRecovery(PgPool &pool, const AuthSettings &settings, QString email,
                                                   QString redirectTo, QList<SendLimit> extraLimits)
{
    LinkWriter &writer = LinkWriter::of(pool);
    // Links the database cannot take pile up no further: the ask is refused like one asked too soon, and nothing
    // is counted for it.
    if (!writer.reservePlace())
        co_return settings.mailIntervalSeconds;
    extraLimits.prepend(SendLimit{addressLimitKey(email), 1, settings.mailIntervalSeconds});
    std::optional<qint64> wait;
    try {
        AuthStore store = co_await AuthStore::open(pool);
        wait = co_await store.takeSendSlots(extraLimits);
        // Committed before the wait is looked at, so a refused ask ends its transaction the same
        // way as a granted one.
        co_await store.commit();
    } catch (...) {
        // The place was reserved for a link that will now not be written; kept, it would count
        // against later asks.
        writer.releasePlace();
        throw;
    }
    if (wait) {
        writer.releasePlace();
        co_return wait;
    }
    // The link is made whether or not the address is known, so that both take the same work.
    PendingLink pending{.email = std::move(email),
                        .link = newLink(QStringLiteral("recovery"), redirectTo, settings.publicUrl),
                        .lifetimeSeconds = settings.linkSeconds,
                        .taken = std::move(extraLimits)};
    MailText text = mailFor(pending.link.type, pending.link.actionLink, settings.linkSeconds);
    pending.subject = std::move(text.subject);
    pending.body = std::move(text.body);
    writer.write(std::move(pending));
    co_return std::nullopt;
}

} // namespace korvan::gateway::auth

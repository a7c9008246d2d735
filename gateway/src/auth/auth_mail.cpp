#include "auth/auth_mail.h"

#include "common/log_text.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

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

namespace {

// A locked or restarting database refuses the link for a few seconds at most: the write is tried again after each
// of these pauses before the address is given its send back.
constexpr std::chrono::seconds kRecoveryRetryPauses[] = {std::chrono::seconds(1), std::chrono::seconds(2),
                                                         std::chrono::seconds(4)};

// True when the link and its mail were written; a failure goes to the log.
QCoro::Task<bool> tryWritingRecoveryLink(PgPool &pool, const AuthSettings &settings, const QString &email,
                                         const QString &redirectTo)
{
    try {
        // The link is made whether or not the address is known, so that both take the same work.
        const IssuedLink link = newLink(QStringLiteral("recovery"), redirectTo, settings.publicUrl);
        const MailText text = mailFor(link.type, link.actionLink, settings.linkSeconds);
        AuthStore store = co_await AuthStore::open(pool);
        co_await store.issueRecovery(email, link, text.subject, text.body, settings.linkSeconds);
        co_await store.commit();
        co_return true;
    } catch (const std::exception &error) {
        logFault("password link not written", error.what());
    }
    co_return false;
}

QCoro::Task<> giveBackSendSlots(PgPool &pool, QList<SendLimit> limits)
{
    try {
        AuthStore store = co_await AuthStore::open(pool);
        co_await store.giveBackSendSlots(limits);
        co_await store.commit();
    } catch (const std::exception &error) {
        logFault("password link send not given back", error.what());
    }
}

// Started without being awaited, so it holds copies of all it uses; the pool outlives every request. The answer
// has gone: a link the database keeps refusing costs the address nothing, so that asking again works at once.
QCoro::Task<> writeRecoveryLink(PgPool &pool, AuthSettings settings, QString email, QString redirectTo,
                                QList<SendLimit> taken)
{
    if (co_await tryWritingRecoveryLink(pool, settings, email, redirectTo))
        co_return;
    for (const std::chrono::seconds pause : kRecoveryRetryPauses) {
        co_await QCoro::sleepFor(pause);
        if (co_await tryWritingRecoveryLink(pool, settings, email, redirectTo))
            co_return;
    }
    co_await giveBackSendSlots(pool, std::move(taken));
}

} // namespace

QCoro::Task<std::optional<qint64>> requestRecovery(PgPool &pool, const AuthSettings &settings, QString email,
                                                   QString redirectTo, QList<SendLimit> extraLimits)
{
    extraLimits.prepend(SendLimit{addressLimitKey(email), 1, settings.mailIntervalSeconds});
    AuthStore store = co_await AuthStore::open(pool);
    const std::optional<qint64> wait = co_await store.takeSendSlots(extraLimits);
    co_await store.commit();
    if (!wait)
        writeRecoveryLink(pool, settings, std::move(email), std::move(redirectTo), std::move(extraLimits));
    co_return wait;
}

} // namespace korvan::gateway::auth

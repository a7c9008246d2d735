#include "functions/invite_staff.h"

#include "auth/auth_links.h"
#include "auth/auth_mail.h"
#include "auth/auth_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace korvan::gateway::functions {

namespace {

// Statements are named locals before they are awaited: GCC 12 mishandles braced temporaries inside
// co_await expressions.

HttpResponse failure(int status, const QString &message)
{
    return functionJson(status, QJsonObject{{"error", message}});
}

bool isUuid(const QString &text)
{
    return !QUuid::fromString(text).isNull();
}

std::optional<QByteArray> optionalText(const QJsonObject &body, const char *key)
{
    const QString text = body.value(QLatin1String(key)).toString().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QByteArray>(text.toUtf8());
}

QByteArray flag(bool value)
{
    return value ? "true" : "false";
}

// The stores the member is given, as a Postgres array literal of distinct ids; nothing when one is not an id.
std::optional<QByteArray> storeIdArray(const QJsonValue &value, qsizetype *count)
{
    QStringList ids;
    for (const QJsonValue &item : value.toArray()) {
        const QUuid id = QUuid::fromString(item.toString());
        if (id.isNull())
            return std::nullopt;
        const QString text = id.toString(QUuid::WithoutBraces);
        if (!ids.contains(text))
            ids.append(text);
    }
    *count = ids.size();
    return (u'{' + ids.join(u',') + u'}').toUtf8();
}

} // namespace

QCoro::Task<HttpResponse> inviteStaff(FunctionCall call)
{
    if (!isSignedInUser(call))
        co_return failure(401, QStringLiteral("Devi accedere per invitare un collega."));
    const std::optional<QJsonObject> body = jsonBody(call);
    if (!body)
        co_return failure(400, QStringLiteral("Richiesta non valida: serve il collaboratore da invitare."));
    const QString email = auth::normalizeEmail(body->value(QStringLiteral("email")).toString());
    if (email.isEmpty())
        co_return failure(400, QStringLiteral("L'indirizzo email è obbligatorio per invitare un collega."));
    if (!auth::isValidEmail(email))
        co_return failure(400, QStringLiteral("L'indirizzo email non è valido."));
    const QString memberId = body->value(QStringLiteral("id")).toString();
    if (!memberId.isEmpty() && !isUuid(memberId))
        co_return failure(400, QStringLiteral("Il collaboratore indicato non è valido."));
    QString systemRole = body->value(QStringLiteral("system_role")).toString();
    if (systemRole != u"admin" && systemRole != u"manager")
        systemRole = QStringLiteral("user");
    const QString name = body->value(QStringLiteral("name")).toString().trimmed();
    qsizetype storeCount = 0;
    const std::optional<QByteArray> storeIds = storeIdArray(body->value(QStringLiteral("store_ids")), &storeCount);
    if (!storeIds)
        co_return failure(400, QStringLiteral("Uno dei negozi indicati non è valido."));

    const auth::AuthSettings &settings = *call.authSettings;
    const DbIdentity caller = call.caller.identity();
    const DbIdentity authAdmin = auth::AuthStore::authAdmin();
    auth::AuthStore store = co_await auth::AuthStore::open(*call.context->pool);

    // The company and the right to invite come from the caller's own membership; the body's company_id
    // is not trusted.
    co_await store.actAs(caller);
    PgStatement home{"select public.staff_invite_company()", {}};
    const PgResult homeRow = co_await store.run(std::move(home));
    const QByteArray companyId = homeRow.value(0, 0);
    if (companyId.isEmpty()) {
        co_await store.rollback();
        co_return failure(403, QStringLiteral("Solo il titolare, un amministratore o un manager dell'azienda può "
                                              "invitare colleghi."));
    }

    co_await store.actAs(authAdmin);
    std::optional<auth::UserRecord> user = co_await store.userByEmail(email);
    if (user) {
        PgStatement elsewhere{"select public.belongs_to_other_company($1::uuid, $2::uuid)",
                              {user->id.toUtf8(), companyId}};
        const PgResult taken = co_await store.run(std::move(elsewhere));
        if (taken.value(0, 0) == "t") {
            co_await store.rollback();
            co_return failure(409, QStringLiteral("Questo indirizzo email appartiene già a un collaboratore di "
                                                  "un'altra azienda: non può essere invitato."));
        }
    }

    // Without an id, the member already registered with this address or account is the one invited again,
    // the one tied to the account first.
    co_await store.actAs(caller);
    PgStatement findMember{"select id, user_id, has_joined from public.staff_members where company_id = $1::uuid"
                           " and (id = $2::uuid or ($2::uuid is null and (lower(email) = $3 or user_id = $4::uuid)))"
                           " order by user_id is not distinct from $4::uuid desc, created_at limit 1",
                           {companyId, memberId.isEmpty() ? std::nullopt : std::optional<QByteArray>(memberId.toUtf8()),
                            email.toUtf8(), user ? std::optional<QByteArray>(user->id.toUtf8()) : std::nullopt}};
    const PgResult member = co_await store.run(std::move(findMember));
    if (!memberId.isEmpty() && member.rowCount() == 0) {
        co_await store.rollback();
        co_return failure(404, QStringLiteral("Collaboratore non trovato."));
    }
    // An invitation brings in someone who has not joined yet; a member's account, once given, is theirs for good,
    // so an address of another account never reaches a stored member.
    if (member.rowCount() > 0 && member.value(0, 2) == "t") {
        co_await store.rollback();
        co_return failure(409, QStringLiteral("Questo collaboratore ha già effettuato l'accesso: non può essere "
                                              "invitato di nuovo."));
    }
    if (member.rowCount() > 0 && !member.isNull(0, 1) && (!user || member.value(0, 1) != user->id.toUtf8())) {
        co_await store.rollback();
        co_return failure(409, QStringLiteral("Questo collaboratore è già collegato a un altro indirizzo email: "
                                              "non può essere invitato con questo."));
    }
    // The stores are checked before anything is written or sent: a store of another company reads as missing.
    PgStatement ownStores{"select count(*) from public.stores where company_id = $1::uuid and id = any($2::uuid[])",
                          {companyId, *storeIds}};
    const PgResult found = co_await store.run(std::move(ownStores));
    if (found.value(0, 0).toLongLong() != storeCount) {
        co_await store.rollback();
        co_return failure(404, QStringLiteral("Uno dei negozi indicati non esiste."));
    }

    co_await store.actAs(authAdmin);
    const QList<auth::SendLimit> limits{auth::SendLimit{auth::addressLimitKey(email), 1, settings.mailIntervalSeconds},
                                        auth::SendLimit{callerLimitKey(QStringLiteral("invite_staff"), call),
                                                        settings.callerMailLimit, settings.callerWindowSeconds}};
    if (const std::optional<qint64> wait = co_await store.takeSendSlots(limits)) {
        co_await store.commit();
        co_return failure(429, QStringLiteral("Troppe richieste: riprova tra %1 secondi.").arg(*wait));
    }
    const QString redirectTo =
        auth::RedirectPolicy(settings.siteUrl, settings.redirectUrls).choose(settings.inviteRedirect);
    const QString inviteType = QStringLiteral("invite");
    if (!user) {
        auth::NewUser fresh;
        fresh.email = email;
        fresh.invited = true;
        fresh.userMetadata = QJsonObject{{"name", name}};
        user = co_await store.createUser(fresh);
        co_await auth::mailLink(store, settings, *user, inviteType, redirectTo, email);
    } else if (!user->confirmed) {
        PgStatement again{"update auth.users set invited_at = now(), updated_at = now() where id = $1::uuid",
                          {user->id.toUtf8()}};
        co_await store.run(std::move(again));
        co_await auth::mailLink(store, settings, *user, inviteType, redirectTo, email);
    } else {
        // Someone with an account already: no link to send, only the news.
        const QString subject = QStringLiteral("Sei stato aggiunto allo staff su KORVAN");
        const QString text = QStringLiteral("Ciao,\n\nsei stato aggiunto allo staff di un'azienda su KORVAN. Accedi "
                                            "con il tuo indirizzo email e la password che usi già.\n");
        const QJsonObject meta{{"type", "staff_added"}, {"user_id", user->id}};
        co_await store.queueMail(email, subject, text, meta);
    }

    // The member is written under the caller's rules; only the link to the invited account is the
    // platform's, since no client may tie a member to someone else's account.
    co_await store.actAs(caller);
    PgStatement save =
        member.rowCount() > 0
            ? PgStatement{"update public.staff_members set email = $2 where id = $1::uuid returning id",
                          {member.value(0, 0), email.toUtf8()}}
            : PgStatement{"insert into public.staff_members (company_id, name, email, phone_number, job_title,"
                          " system_role, is_active, has_joined)"
                          " values ($1::uuid, $2, $3, $4, $5, $6, $7::boolean, false) returning id",
                          {companyId, name.toUtf8(), email.toUtf8(), optionalText(*body, "phone_number"),
                           optionalText(*body, "job_title"), systemRole.toUtf8(),
                           flag(body->value(QStringLiteral("is_active")).toBool(true))}};
    const PgResult saved = co_await store.run(std::move(save));
    const QByteArray savedId = saved.value(0, 0);
    co_await store.actAs(authAdmin);
    PgStatement link{"select public.link_invited_account($1::uuid, $2::uuid)", {savedId, user->id.toUtf8()}};
    co_await store.run(std::move(link));
    // The store links are written with the member, in the same transaction, under the caller's rules.
    co_await store.actAs(caller);
    PgStatement stores{
        "insert into public.staff_in_stores (staff_member_id, store_id)"
        " select $1::uuid, s.id from unnest($2::uuid[]) with ordinality as s(id, position) order by s.position"
        " on conflict on constraint staff_in_stores_staff_member_id_store_id_key do nothing",
        {savedId, *storeIds}};
    co_await store.run(std::move(stores));
    co_await store.commit();
    // `user_id` is the stored member's id, which the staff register links to stores; the account's id
    // is nobody else's business.
    co_return functionJson(200, QJsonObject{{"success", true}, {"user_id", QString::fromUtf8(savedId)}});
}

} // namespace korvan::gateway::functions

#include "functions/staff_invitation_store.h"

#include "auth/auth_links.h"
#include "auth/auth_mail.h"
#include "auth/auth_store.h"

namespace korvan::gateway::functions {

namespace {

using enum ErrorKind;

// Statements are named locals before they are awaited: GCC 12 mishandles braced temporaries inside
// co_await expressions.

QCoro::Task<InvitationOutcome> refuse(auth::AuthStore &store, ErrorKind refusal)
{
    co_await store.rollback();
    co_return InvitationOutcome{refusal, 0, {}};
}

} // namespace

QCoro::Task<InvitationOutcome> storeStaffInvitation(FunctionCall call, StaffInvitation invitation)
{
    const auth::AuthSettings &settings = *call.authSettings;
    const QString &email = invitation.email;
    const DbIdentity caller = call.caller.identity();
    const DbIdentity authAdmin = auth::AuthStore::authAdmin();
    auth::AuthStore store = co_await auth::AuthStore::open(*call.context->pool);

    // The company and the right to invite come from the caller's own membership; the body's company_id
    // is not trusted.
    co_await store.actAs(caller);
    PgStatement home{"select c, public.is_company_admin(c) from public.staff_invite_company() c", {}};
    const PgResult homeRow = co_await store.run(std::move(home));
    const QByteArray companyId = homeRow.value(0, 0);
    if (companyId.isEmpty())
        co_return co_await refuse(store, InviteNotAllowed);
    const bool callerMakesAdmins = homeRow.value(0, 1) == "t";

    co_await store.actAs(authAdmin);
    std::optional<auth::UserRecord> user = co_await store.userByEmail(email);
    if (user) {
        PgStatement elsewhere{"select public.belongs_to_other_company($1::uuid, $2::uuid)",
                              {user->id.toUtf8(), companyId}};
        const PgResult taken = co_await store.run(std::move(elsewhere));
        if (taken.value(0, 0) == "t")
            co_return co_await refuse(store, InviteOtherCompany);
    }

    // Without an id, the member already registered with this address or account is the one invited again,
    // the one tied to the account first.
    co_await store.actAs(caller);
    PgStatement findMember{"select id, user_id, has_joined from public.staff_members where company_id = $1::uuid"
                           " and (id = $2::uuid or ($2::uuid is null and (lower(email) = $3 or user_id = $4::uuid)))"
                           " order by user_id is not distinct from $4::uuid desc, created_at limit 1",
                           {companyId, invitation.memberId, email.toUtf8(),
                            user ? std::optional<QByteArray>(user->id.toUtf8()) : std::nullopt}};
    const PgResult member = co_await store.run(std::move(findMember));
    if (invitation.memberId && member.rowCount() == 0)
        co_return co_await refuse(store, InviteMemberNotFound);
    // A new member's role is the invitation's; one invited again keeps the role they have.
    if (member.rowCount() == 0 && invitation.systemRole == "admin" && !callerMakesAdmins)
        co_return co_await refuse(store, InviteAdminNotAllowed);
    // An invitation brings in someone who has not joined yet; a member's account, once given, is theirs for good,
    // so an address of another account never reaches a stored member.
    if (member.rowCount() > 0 && member.value(0, 2) == "t")
        co_return co_await refuse(store, InviteMemberJoined);
    if (member.rowCount() > 0 && !member.isNull(0, 1) && (!user || member.value(0, 1) != user->id.toUtf8()))
        co_return co_await refuse(store, InviteMemberOtherAddress);
    // The stores are checked before anything is written or sent: a store of another company reads as missing.
    PgStatement ownStores{"select count(*) from public.stores where company_id = $1::uuid and id = any($2::uuid[])",
                          {companyId, invitation.storeIds}};
    const PgResult found = co_await store.run(std::move(ownStores));
    if (found.value(0, 0).toLongLong() != invitation.storeCount)
        co_return co_await refuse(store, InviteStoreNotFound);

    co_await store.actAs(authAdmin);
    const QList<auth::SendLimit> limits{auth::SendLimit{auth::addressLimitKey(email), 1, settings.mailIntervalSeconds},
                                        auth::SendLimit{callerLimitKey(QStringLiteral("invite_staff"), call),
                                                        settings.callerMailLimit, settings.callerWindowSeconds}};
    if (const std::optional<qint64> wait = co_await store.takeSendSlots(limits)) {
        co_await store.commit();
        co_return InvitationOutcome{InviteTooMany, *wait, {}};
    }
    const QString redirectTo =
        auth::RedirectPolicy(settings.siteUrl, settings.redirectUrls).choose(settings.inviteRedirect);
    const QString inviteType = QStringLiteral("invite");
    if (!user) {
        auth::NewUser fresh;
        fresh.email = email;
        fresh.invited = true;
        fresh.userMetadata = QJsonObject{{"name", invitation.name}};
        user = co_await store.createUser(fresh);
        co_await auth::mailLink(store, settings, *user, inviteType, redirectTo, email);
    } else if (!user->confirmed) {
        co_await store.markInvitedAgain(user->id);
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
                          {companyId, invitation.name.toUtf8(), email.toUtf8(), invitation.phoneNumber,
                           invitation.jobTitle, invitation.systemRole,
                           QByteArray(invitation.active ? "true" : "false")}};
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
        {savedId, invitation.storeIds}};
    co_await store.run(std::move(stores));
    co_await store.commit();
    co_return InvitationOutcome{std::nullopt, 0, savedId};
}

} // namespace korvan::gateway::functions

#include "functions/invite_staff.h"

#include "auth/auth_tokens.h"
#include "common/whole_text.h"
#include "functions/function_errors.h"
#include "functions/staff_invitation_store.h"

#include <QJsonArray>
#include <QUuid>

namespace korvan::gateway::functions {

namespace {

using enum ErrorKind;

std::optional<QByteArray> optionalText(const QJsonObject &body, const char *key)
{
    const QString text = body.value(QLatin1String(key)).toString().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QByteArray>(text.toUtf8());
}

// The stores the member is given, as a Postgres array literal of distinct ids; nothing when one is not an id.
std::optional<QByteArray> storeIdArray(const QJsonValue &value, qsizetype *count)
{
    QStringList ids;
    for (const QJsonValue &item : value.toArray()) {
        const std::optional<QUuid> id = wholeUuid(item.toString());
        if (!id)
            return std::nullopt;
        const QString text = id->toString(QUuid::WithoutBraces);
        if (!ids.contains(text))
            ids.append(text);
    }
    *count = ids.size();
    return (u'{' + ids.join(u',') + u'}').toUtf8();
}

} // namespace

std::variant<StaffInvitation, ErrorKind> parseStaffInvitation(const std::optional<QJsonObject> &body)
{
    if (!body)
        return InviteBadBody;
    StaffInvitation invitation;
    invitation.email = auth::normalizeEmail(body->value(QStringLiteral("email")).toString());
    if (invitation.email.isEmpty())
        return InviteMissingEmail;
    if (!auth::isValidEmail(invitation.email))
        return InviteBadEmail;
    const QString memberId = body->value(QStringLiteral("id")).toString();
    if (!memberId.isEmpty()) {
        const std::optional<QUuid> member = wholeUuid(memberId);
        if (!member)
            return InviteBadMember;
        invitation.memberId = member->toString(QUuid::WithoutBraces).toUtf8();
    }
    const QString systemRole = body->value(QStringLiteral("system_role")).toString();
    invitation.systemRole = systemRole == u"admin" || systemRole == u"manager" ? systemRole.toUtf8() : "user";
    invitation.name = body->value(QStringLiteral("name")).toString().trimmed();
    // A line break or an escape would let a name or a title draw over the lines of every list that shows it.
    if (holdsControlCharacter(invitation.name))
        return InviteBadName;
    invitation.phoneNumber = optionalText(*body, "phone_number");
    if (invitation.phoneNumber && holdsControlCharacter(QString::fromUtf8(*invitation.phoneNumber)))
        return InviteBadPhone;
    invitation.jobTitle = optionalText(*body, "job_title");
    if (invitation.jobTitle && holdsControlCharacter(QString::fromUtf8(*invitation.jobTitle)))
        return InviteBadJobTitle;
    invitation.active = body->value(QStringLiteral("is_active")).toBool(true);
    const std::optional<QByteArray> storeIds =
        storeIdArray(body->value(QStringLiteral("store_ids")), &invitation.storeCount);
    if (!storeIds)
        return InviteBadStore;
    invitation.storeIds = *storeIds;
    return invitation;
}

HttpResponse renderInvitation(const InvitationOutcome &outcome)
{
    if (outcome.refusal == InviteTooMany)
        return functionRefusal(InviteTooMany, QString::number(outcome.waitSeconds));
    if (outcome.refusal)
        return functionRefusal(*outcome.refusal);
    // `user_id` is the stored member's id, which the staff register links to stores; the account's id
    // is nobody else's business.
    return functionJson(200, QJsonObject{{"success", true}, {"user_id", QString::fromUtf8(outcome.memberId)}});
}

QCoro::Task<HttpResponse> inviteStaff(FunctionCall call)
{
    if (!isSignedInUser(call))
        co_return functionRefusal(InviteNotSignedIn);
    const std::optional<QJsonObject> body = jsonBody(call);
    // The statements would keep only what comes before a NUL, while the checks and the mail's limit saw it all.
    if (const std::optional<QString> field = body ? memberHoldingNul(*body) : std::nullopt)
        co_return functionRefusal(InviteNulCharacter, *field);
    std::variant<StaffInvitation, ErrorKind> parsed = parseStaffInvitation(body);
    if (const ErrorKind *refusal = std::get_if<ErrorKind>(&parsed))
        co_return functionRefusal(*refusal);
    StaffInvitation invitation = std::get<StaffInvitation>(std::move(parsed));
    const InvitationOutcome outcome = co_await storeStaffInvitation(std::move(call), std::move(invitation));
    co_return renderInvitation(outcome);
}

} // namespace korvan::gateway::functions

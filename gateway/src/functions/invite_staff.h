#pragma once

#include "common/error_catalogue.h"
#include "functions/function_runtime.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

namespace korvan::gateway::functions {

// `invite_staff`: the staff member to invite (the staff register's member map) → the member stored in the
// caller's own company, linked to a sign-in user for its address, working in the stores of the optional
// `store_ids` (all of the caller's company, else nothing is done), and an invitation mail with a link to
// choose a password. Answers {"user_id": <staff member id>}. The company and the right to invite (its owner,
// an admin or a manager; a new admin only the owner or an admin) come from the caller's membership, never
// from the body; an address whose account already belongs to another company is refused; inviting the same
// address again sends a new link and reuses the member. Only a member who has not joined is invited again,
// and a member tied to an account keeps it: another address for them is refused.
QCoro::Task<HttpResponse> inviteStaff(FunctionCall call);

// What the body asks for, checked and in the form the statements bind. The body's company is not read.
struct StaffInvitation
{
    QString email;                         // normalised
    std::optional<QByteArray> memberId;    // the member to invite again, when the body names one
    QString name;                          // trimmed
    QByteArray systemRole;                 // admin, manager, else user
    std::optional<QByteArray> phoneNumber; // trimmed, absent when blank
    std::optional<QByteArray> jobTitle;    // trimmed, absent when blank
    bool active = true;
    QByteArray storeIds; // a Postgres array literal of distinct store ids
    qsizetype storeCount = 0;
};

[[nodiscard]] std::variant<StaffInvitation, ErrorKind> parseStaffInvitation(const std::optional<QJsonObject> &body);

// How an invitation ended: refused (`waitSeconds` for a refusal over the mail budget) or with the member's id.
struct InvitationOutcome
{
    std::optional<ErrorKind> refusal;
    qint64 waitSeconds = 0;
    QByteArray memberId;
};

[[nodiscard]] HttpResponse renderInvitation(const InvitationOutcome &outcome);

} // namespace korvan::gateway::functions

#pragma once

#include "functions/invite_staff.h"

namespace korvan::gateway::functions {

// Stores a checked invitation in one transaction: the caller's right to invite, the account for the address,
// the member and its stores, and the mail. Nothing is written or sent when it is refused.
QCoro::Task<InvitationOutcome> storeStaffInvitation(FunctionCall call, StaffInvitation invitation);

} // namespace korvan::gateway::functions

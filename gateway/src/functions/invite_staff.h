#pragma once

#include "functions/function_runtime.h"

namespace korvan::gateway::functions {

// `invite_staff`: the staff member to invite (the staff register's member map) → the member stored in the
// caller's own company, linked to a sign-in user for its address, working in the stores of the optional
// `store_ids` (all of the caller's company, else nothing is done), and an invitation mail with a link to
// choose a password. Answers {"user_id": <staff member id>}. The company and the right to invite (its owner,
// an admin or a manager) come from the caller's membership, never from the body; an address whose account
// already belongs to another company is refused; inviting the same address again sends a new link and
// reuses the member. Only a member who has not joined is invited again, and a member tied to an account
// keeps it: another address for them is refused.
QCoro::Task<HttpResponse> inviteStaff(FunctionCall call);

} // namespace korvan::gateway::functions

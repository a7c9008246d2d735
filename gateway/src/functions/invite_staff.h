#pragma once

#include "functions/function_runtime.h"

namespace korvan::gateway::functions {

// `invite_staff`: the staff member to invite (the staff register's member map) → the member stored in the
// caller's company, linked to a sign-in user for its address, and an invitation mail with a link to choose
// a password. Answers {"user_id": <staff member id>}. Only an admin or manager of the company (or its
// owner) may invite; inviting the same address again sends a new link and reuses the member.
QCoro::Task<HttpResponse> inviteStaff(FunctionCall call);

} // namespace korvan::gateway::functions

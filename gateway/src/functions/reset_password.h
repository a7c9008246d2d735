#pragma once

#include "functions/function_runtime.h"

namespace korvan::gateway::functions {

// `reset_password`: {"email": "<address>"} → a password link by mail when the address belongs to a user.
// The answer is the same whether it does or not; sends are limited per address and per caller.
QCoro::Task<HttpResponse> resetPassword(FunctionCall call);

} // namespace korvan::gateway::functions

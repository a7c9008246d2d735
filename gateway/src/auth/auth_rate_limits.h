#pragma once

#include "auth/auth_errors.h"
#include "auth/auth_settings.h"
#include "common/rate_limiter.h"

#include <QHostAddress>

namespace korvan::gateway::auth {

// The attempts that guess passwords, create accounts or send mail: each has its own budget per address and
// per client.
enum class Attempt { SignIn, SignUp, Recovery };

// Counts one attempt for the client (its network address; sign-ups and recoveries also per minute) and, unless
// the client is already over, for the e-mail address. Throws the 429 GoTrue answers when a budget is spent.
void limitAttempt(RateLimiter &limiter, const AuthSettings &settings, Attempt attempt, const QString &normalizedEmail,
                  const QHostAddress &client);

[[nodiscard]] AuthError overRequestRateLimit();

} // namespace korvan::gateway::auth

#include "auth/auth_rate_limits.h"

namespace korvan::gateway::auth {

namespace {

QString kindOf(Attempt attempt)
{
    switch (attempt) {
    case Attempt::SignIn: return QStringLiteral("signin");
    case Attempt::SignUp: return QStringLiteral("signup");
    case Attempt::Recovery: return QStringLiteral("recover");
    }
    return {};
}

AuthError refusal(Attempt attempt, qint64 waitSeconds)
{
    // Recovery sends mail, so it is refused as a mail; the others as plain requests.
    return attempt == Attempt::Recovery ? overEmailRateLimit(waitSeconds) : overRequestRateLimit();
}

} // namespace

AuthError overRequestRateLimit()
{
    return {429, QStringLiteral("over_request_rate_limit"), QStringLiteral("Request rate limit reached")};
}

void limitAttempt(RateLimiter &limiter, const AuthSettings &settings, Attempt attempt, const QString &normalizedEmail,
                  const QHostAddress &client)
{
    const QString kind = kindOf(attempt);
    const std::chrono::seconds window(settings.attemptWindowSeconds);
    if (const auto wait = limiter.take(kind + QStringLiteral(":client:") + client.toString(), settings.clientAttempts, window))
        throw refusal(attempt, *wait);
    if (normalizedEmail.isEmpty())
        return;
    if (const auto wait = limiter.take(kind + QStringLiteral(":address:") + normalizedEmail, settings.addressAttempts, window))
        throw refusal(attempt, *wait);
}

} // namespace korvan::gateway::auth

#include "auth/auth_rate_limits.h"

namespace korvan::gateway::auth {

namespace {

QString kindOf(Attempt attempt)
{
    switch (attempt) {
    case Attempt::SignIn:
        return QStringLiteral("signin");
    case Attempt::SignUp:
        return QStringLiteral("signup");
    case Attempt::Recovery:
        return QStringLiteral("recover");
    }
    return {};
}

// Each sign-up makes an account and each recovery a mail: one client gets a few of them a minute, where sign-ins
// from a shop's shared address need many. None for sign-ins.
int perMinuteFor(Attempt attempt, const AuthSettings &settings)
{
    switch (attempt) {
    case Attempt::SignIn:
        return 0;
    case Attempt::SignUp:
        return settings.clientSignUpsPerMinute;
    case Attempt::Recovery:
        return settings.clientRecoveriesPerMinute;
    }
    return 0;
}

AuthError refusal(Attempt attempt, qint64 waitSeconds)
{
    // Recovery sends mail, so it is refused as a mail; the others as plain requests.
    return attempt == Attempt::Recovery ? overEmailRateLimit(waitSeconds) : overRequestRateLimit();
}

} // namespace

AuthError overRequestRateLimit()
{
    return authError(ErrorKind::AuthOverRequestRateLimit);
}

void limitAttempt(RateLimiter &limiter, const AuthSettings &settings, Attempt attempt, const QString &normalizedEmail,
                  const QHostAddress &client)
{
    const QString kind = kindOf(attempt);
    const QString clientKey = kind + QStringLiteral(":client:") + client.toString();
    struct Budget
    {
        QString key;
        int allowed = 0;
        std::chrono::seconds window;
    };
    const std::chrono::seconds window(settings.attemptWindowSeconds);
    QList<Budget> budgets{{clientKey, settings.clientAttempts, window}};
    if (const int perMinute = perMinuteFor(attempt, settings))
        budgets.append({clientKey + QStringLiteral(":minute"), perMinute, std::chrono::minutes(1)});
    // The address counts only while the client is within its budgets.
    if (!normalizedEmail.isEmpty())
        budgets.append({kind + QStringLiteral(":address:") + normalizedEmail, settings.addressAttempts, window});
    for (const Budget &budget : budgets) {
        if (const auto wait = limiter.take(budget.key, budget.allowed, budget.window))
            throw refusal(attempt, *wait);
    }
}

} // namespace korvan::gateway::auth

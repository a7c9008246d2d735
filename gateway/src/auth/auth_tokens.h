#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvan::gateway::auth {

// A signed-in session as the clients receive it.
struct IssuedSession
{
    QString accessToken;
    qint64 expiresIn = 0;
    qint64 expiresAt = 0;
    QString refreshToken;
    QJsonObject user;
};

// What a token of a session says about its user.
struct SessionFacts
{
    QJsonObject user; // the user object (id, email, phone, metadata, is_anonymous)
    QString sessionId;
    QString amrMethod; // how the session began: password, recovery, invite, ...
    qint64 amrTimestamp = 0;
};

// Random URL-safe secret for refresh tokens and links; only its digest is stored.
[[nodiscard]] QString randomToken(int bytes = 24);
// Six decimal digits for typing in.
[[nodiscard]] QString randomOtp();
[[nodiscard]] QByteArray sha256Hex(QByteArrayView text);

[[nodiscard]] QJsonObject accessTokenClaims(const SessionFacts &facts, const QString &issuer, qint64 now,
                                            qint64 lifetimeSeconds);
[[nodiscard]] IssuedSession issueSession(const SessionFacts &facts, const QString &refreshToken, const QString &issuer,
                                         const QByteArray &secret, qint64 now, qint64 lifetimeSeconds);
[[nodiscard]] QJsonObject sessionJson(const IssuedSession &session);

// Addresses are compared lower-case and trimmed; nothing else is accepted.
[[nodiscard]] QString normalizeEmail(const QString &email);
[[nodiscard]] bool isValidEmail(const QString &normalized);

// What a sign-up does, given the stack's setting and whether the address is taken (and confirmed).
enum class SignupOutcome {
    Session,            // new user, auto-confirmed: signed in at once
    ConfirmationMail,   // new user, must confirm by mail: bare user returned
    AlreadyRegistered,  // taken, auto-confirm on: 422 user_already_exists
    ResendConfirmation, // taken but never confirmed: the confirmation mail again
    ObfuscatedUser,     // taken and confirmed, confirmation on: a look-alike answer that reveals nothing
};
struct ExistingAccount
{
    bool confirmed = false;
};
[[nodiscard]] SignupOutcome decideSignup(bool autoconfirm, std::optional<ExistingAccount> existing);

// Durations like "24h", "90m", "1h30m", "3600s"; "none" lifts a ban (zero). Nothing for anything else.
[[nodiscard]] std::optional<qint64> parseBanDuration(const QString &text);

} // namespace korvan::gateway::auth

/*
 * Makes and reads the values that sign-in works with: secrets, digests, claims, signed sessions,
 * addresses, sign-up decisions and ban durations. The functions keep no state between calls and
 * leave storage and clock to the caller, which passes in the current time. A session flows from
 * SessionFacts through accessTokenClaims into issueSession, and sessionJson then shapes the result
 * for the client.
 */
#include "auth/auth_tokens.h"

#include "common/jwt.h"
#include "common/whole_text.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace korvan::gateway::auth {

// The size must be a multiple of four, because the generator fills whole 32-bit words and a
// remainder would stay uninitialized. The default 24 bytes are six words and give 32 characters.
QString randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(raw.data()),
                                         reinterpret_cast<quint32 *>(raw.data()) + bytes / 4);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomOtp()
{
    // Draws from 0 to 999999 and pads with zeros, so 42 becomes 000042 and the length is constant.
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

// redeemLink looks tokens and codes up by this digest, so changing its form would strand those
// already stored.
QByteArray sha256Hex(QByteArrayView text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

QJsonObject accessTokenClaims(const SessionFacts &facts, const QString &issuer, qint64 now, qint64 lifetimeSeconds)
{
    const QJsonObject &user = facts.user;
    return {
        {"iss", issuer},
        {"sub", user.value("id")},
        {"aud", "authenticated"},
        {"exp", double(now + lifetimeSeconds)},
        {"iat", double(now)},
        {"email", user.value("email").toString()},
        {"phone", user.value("phone").toString()},
        {"app_metadata", user.value("app_metadata").toObject()},
        {"user_metadata", user.value("user_metadata").toObject()},
        {"role", user.value("role").toString(QStringLiteral("authenticated"))},
        {"aal", "aal1"},
        {"amr", QJsonArray{QJsonObject{{"method", facts.amrMethod}, {"timestamp", double(facts.amrTimestamp)}}}},
        {"session_id", facts.sessionId},
        {"is_anonymous", user.value("is_anonymous").toBool()},
    };
}

IssuedSession issueSession(const SessionFacts &facts, const QString &refreshToken, const QString &issuer,
                           const QByteArray &secret, qint64 now, qint64 lifetimeSeconds)
{
    IssuedSession session;
    // The token's exp claim and expiresAt come from the same now and lifetime, so both name the
    // same second.
    session.accessToken = QString::fromLatin1(signJwt(accessTokenClaims(facts, issuer, now, lifetimeSeconds), secret));
    session.expiresIn = lifetimeSeconds;
    session.expiresAt = now + lifetimeSeconds;
    session.refreshToken = refreshToken;
    session.user = facts.user;
    return session;
}

QJsonObject sessionJson(const IssuedSession &session)
{
    return {{"access_token", session.accessToken},     {"token_type", "bearer"},
            {"expires_in", double(session.expiresIn)}, {"expires_at", double(session.expiresAt)},
            {"refresh_token", session.refreshToken},   {"user", session.user}};
}

QString normalizeEmail(const QString &email)
{
    return email.trimmed().toLower();
}

// Expects the output of normalizeEmail; surrounding spaces fail the pattern.
bool isValidEmail(const QString &normalized)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    // A NUL would end the address at the database, short of what was checked here; a character that shows nothing
    // would make the address read differ from the one stored.
    return normalized.size() <= 255 && !holdsControlCharacter(normalized) && !holdsInvisibleCharacter(normalized) &&
           pattern.match(normalized).hasMatch();
}

SignupOutcome decideSignup(bool autoconfirm, std::optional<ExistingAccount> existing)
{
    if (!existing)
        return autoconfirm ? SignupOutcome::Session : SignupOutcome::ConfirmationMail;
    // With autoconfirm on, a taken address gives the same outcome whether confirmed or not.
    if (autoconfirm)
        return SignupOutcome::AlreadyRegistered;
    return existing->confirmed ? SignupOutcome::ObfuscatedUser : SignupOutcome::ResendConfirmation;
}

std::optional<qint64> parseBanDuration(const QString &text)
{
    const QString value = text.trimmed();
    if (value == u"none")
        return 0;
    static const QRegularExpression pattern(QStringLiteral(R"(^(?:(\d+)h)?(?:(\d+)m)?(?:(\d+)s)?$)"));
    const auto match = pattern.match(value);
    // All three groups are optional, so the pattern alone would accept an empty string.
    if (value.isEmpty() || !match.hasMatch())
        return std::nullopt;
    // A missing unit captures nothing and counts as zero: 1h30m gives 3600 + 1800 + 0 = 5400.
    // Units must come in the order h, m, s.
    return match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 + match.captured(3).toLongLong();
}

} // namespace korvan::gateway::auth

// Links and codes sent by mail: asking for a password link, and redeeming any link or code.
#include "auth/auth_mail.h"
#include "auth/auth_rate_limits.h"
#include "auth/auth_service.h"

#include <QJsonDocument>

namespace korvan::gateway::auth {

using enum ErrorKind;

namespace {

// What a call is awaited with is a named local first: GCC 12 mishandles temporaries inside co_await expressions.

constexpr int kCodeAttempts = 10;
constexpr qint64 kCodeWindowSeconds = 600;

// The stored link types a verify type may redeem; "email" is the newer name for sign-up and magic links.
QStringList storedTypesFor(const QString &verifyType)
{
    if (verifyType == u"email")
        return {QStringLiteral("signup"), QStringLiteral("magiclink")};
    if (verifyType == u"signup" || verifyType == u"invite" || verifyType == u"recovery" || verifyType == u"magiclink" ||
        verifyType == u"email_change")
        return {verifyType};
    return {};
}

// What the session's `amr` says about how it began.
QString amrMethodFor(const QString &storedType)
{
    if (storedType == u"signup" || storedType == u"magiclink")
        return QStringLiteral("otp");
    return storedType;
}

QByteArray pgTextArray(const QStringList &items)
{
    return "{" + items.join(u',').toUtf8() + "}";
}

} // namespace

QCoro::Task<HttpResponse> AuthService::recover(Call call)
{
    const QString email = normalizeEmail(call.body.value(QStringLiteral("email")).toString());
    if (!isValidEmail(email))
        throw invalidEmail();
    const QString redirectTo = redirectFor(call);
    limitAttempt(*m_context->rateLimits, m_settings, Attempt::Recovery, email, call.request.remote);
    const QList<SendLimit> noExtraLimits;
    const std::optional<qint64> wait =
        co_await requestRecovery(*m_context->pool, m_settings, email, redirectTo, noExtraLimits);
    if (wait)
        throw overEmailRateLimit(*wait);
    co_return HttpResponse::json(200, QByteArray("{}"));
}

QCoro::Task<IssuedSession> AuthService::redeemLink(QString verifyType, QString token, QString email, QString otp)
{
    const QStringList types = storedTypesFor(verifyType);
    if (types.isEmpty())
        throw authError(AuthVerifyNeedsType);
    if (token.isEmpty() && (email.isEmpty() || otp.isEmpty()))
        throw authError(AuthVerifyNeedsToken);

    AuthStore store = co_await AuthStore::open(*m_context->pool);
    if (token.isEmpty()) {
        // Six digits are few: typed codes get a small budget of attempts per address.
        const QList<SendLimit> attempts{
            SendLimit{QStringLiteral("otp:") + QString::fromLatin1(sha256Hex(email.toUtf8())), kCodeAttempts,
                      kCodeWindowSeconds}};
        if (co_await store.takeSendSlots(attempts)) {
            co_await store.commit();
            throw authError(AuthOverRequestRateLimit);
        }
    }
    const auto hashOf = [](const QString &text) {
        return text.isEmpty() ? std::optional<QByteArray>() : std::optional<QByteArray>(sha256Hex(text.toUtf8()));
    };
    // A link works once: it is deleted as it is redeemed, expired or not.
    const std::optional<QByteArray> tokenHash = hashOf(token);
    const std::optional<QByteArray> otpHash = hashOf(otp.isEmpty() ? QString() : email + u':' + otp);
    const QByteArray typeArray = pgTextArray(types);
    const std::optional<RedeemedToken> used = co_await store.redeemToken(tokenHash, otpHash, typeArray);
    if (!used || !used->live) {
        co_await store.commit();
        throw otpExpired();
    }
    const QString storedType = used->type;
    const bool emailChange = storedType == u"email_change";
    const std::optional<UserRecord> user = co_await store.confirmAddress(used->userId, emailChange);
    if (!user || user->banned) {
        co_await store.commit();
        throw otpExpired();
    }
    const QString amrMethod = amrMethodFor(storedType);
    const IssuedSession session = co_await signIn(store, *user, amrMethod);
    co_await store.commit();
    co_return session;
}

QCoro::Task<HttpResponse> AuthService::verifyLinkGet(Call call)
{
    const QString target = redirectFor(call);
    const QString type = call.request.queryValue(u"type");
    const QString token = call.request.queryValue(u"token");
    FormPairs fragment;
    try {
        const QString none;
        const IssuedSession session = co_await redeemLink(type, token, none, none);
        fragment =
            sessionFragment(session.accessToken, session.expiresAt, session.expiresIn, session.refreshToken, type);
    } catch (const AuthError &error) {
        // A browser cannot show JSON to the visitor: the landing page reads the failure from the fragment.
        const bool expired = error.code == u"otp_expired";
        fragment = errorFragment(error.status, error.code,
                                 expired ? QStringLiteral("Email link is invalid or has expired") : error.message);
    }
    HttpResponse response = HttpResponse::empty(303);
    response.setHeader("Location", withFragment(target, fragment).toUtf8());
    response.setHeader("Cache-Control", "no-store");
    co_return response;
}

QCoro::Task<HttpResponse> AuthService::verifyPost(Call call)
{
    const QString type = call.body.value(QStringLiteral("type")).toString();
    const QString tokenHash = call.body.value(QStringLiteral("token_hash")).toString();
    const QString email = normalizeEmail(call.body.value(QStringLiteral("email")).toString());
    const QString otp = call.body.value(QStringLiteral("token")).toString();
    const IssuedSession session = co_await redeemLink(type, tokenHash, email, otp);
    co_return HttpResponse::json(200, QJsonDocument(sessionJson(session)));
}

} // namespace korvan::gateway::auth

#include "auth/auth_errors.h"
#include "auth/auth_mail.h"
#include "auth/auth_rate_limits.h"
#include "auth/auth_settings.h"
#include "auth/auth_tokens.h"
#include "common/jwt.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace korvan::gateway;
using namespace korvan::gateway::auth;

TEST(AuthErrors, BodyFollowsTheRequestedApiVersion)
{
    const AuthError error{400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials")};
    HttpRequest request;
    EXPECT_TRUE(apiVersionOf(request).isEmpty());

    const HttpResponse legacy = renderAuthError(error, apiVersionOf(request));
    EXPECT_EQ(legacy.status, 400);
    EXPECT_EQ(
        QJsonDocument::fromJson(legacy.body).object(),
        (QJsonObject{{"code", 400}, {"error_code", "invalid_credentials"}, {"msg", "Invalid login credentials"}}));
    EXPECT_EQ(legacy.header("x-sb-error-code"), "invalid_credentials");

    request.headers.append(qMakePair(QByteArray("x-supabase-api-version"), QByteArray("2024-01-01")));
    const HttpResponse current = renderAuthError(error, apiVersionOf(request));
    EXPECT_EQ(QJsonDocument::fromJson(current.body).object(),
              (QJsonObject{{"code", "invalid_credentials"}, {"message", "Invalid login credentials"}}));
    EXPECT_EQ(current.header("x-supabase-api-version"), "2024-01-01");

    // A version before the new format, or no date at all, keeps the old body.
    for (const QByteArray &version : {QByteArray("2023-12-31"), QByteArray("latest")}) {
        HttpRequest other;
        other.headers.append(qMakePair(QByteArray("x-supabase-api-version"), version));
        EXPECT_TRUE(apiVersionOf(other).isEmpty()) << version.constData();
    }
}

TEST(AuthErrors, WeakPasswordCarriesItsReasonsInBothFormats)
{
    for (const QByteArray &version : {QByteArray(), QByteArray("2024-01-01")}) {
        const QJsonObject body = QJsonDocument::fromJson(renderAuthError(weakPassword(), version).body).object();
        EXPECT_EQ(body.value("weak_password").toObject().value("reasons").toArray(),
                  QJsonArray{QStringLiteral("length")});
    }
}

TEST(AuthSignup, OutcomeDependsOnAutoConfirmAndTheExistingAccount)
{
    struct Case
    {
        bool autoconfirm;
        std::optional<ExistingAccount> existing;
        SignupOutcome outcome;
    };
    const Case cases[] = {
        {true, std::nullopt, SignupOutcome::Session},
        {false, std::nullopt, SignupOutcome::ConfirmationMail},
        {true, ExistingAccount{true}, SignupOutcome::AlreadyRegistered},
        {true, ExistingAccount{false}, SignupOutcome::AlreadyRegistered},
        {false, ExistingAccount{true}, SignupOutcome::ObfuscatedUser},
        {false, ExistingAccount{false}, SignupOutcome::ResendConfirmation},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decideSignup(c.autoconfirm, c.existing), c.outcome) << c.autoconfirm << c.existing.has_value();
}

TEST(AuthSettingsTest, DefaultsAndOverridesComeFromTheStackFile)
{
    GatewayConfig config;
    config.publicUrl = QStringLiteral("http://127.0.0.1:54321");
    const AuthSettings defaults = authSettingsFrom({}, config);
    EXPECT_TRUE(defaults.autoconfirm);
    EXPECT_EQ(defaults.siteUrl, config.publicUrl);
    EXPECT_EQ(defaults.redirectUrls, (QStringList{QStringLiteral("korvanapp://"), config.publicUrl}));
    EXPECT_EQ(defaults.resetPasswordRedirect, QStringLiteral("korvanapp://reset-password"));

    const AuthSettings custom = authSettingsFrom({{"KORVAN_AUTH_AUTOCONFIRM", "false"},
                                                  {"KORVAN_AUTH_REDIRECT_URLS", " https://a.example/x , korvanapp://,"},
                                                  {"KORVAN_AUTH_MAIL_INTERVAL_SECONDS", "90"}},
                                                 config);
    EXPECT_FALSE(custom.autoconfirm);
    EXPECT_EQ(custom.redirectUrls,
              (QStringList{QStringLiteral("https://a.example/x"), QStringLiteral("korvanapp://")}));
    EXPECT_EQ(custom.mailIntervalSeconds, 90);
}

// A real stack's defaults: sign-ups and password links are a few a minute for one client, whatever addresses it
// names, while sign-ins from a shop's shared address keep a budget many times larger. Test stacks raise them.
TEST(AuthRateLimits, OneClientGetsAFewSignUpsAndRecoveriesAMinuteByDefault)
{
    GatewayConfig config;
    const AuthSettings defaults = authSettingsFrom({}, config);
    const AuthSettings testStack = authSettingsFrom(
        {{"KORVAN_AUTH_CLIENT_SIGNUPS_PER_MINUTE", "1000"}, {"KORVAN_AUTH_CLIENT_RECOVERIES_PER_MINUTE", "1000"}},
        config);
    const QHostAddress client(QStringLiteral("203.0.113.7"));
    const QHostAddress neighbour(QStringLiteral("203.0.113.8"));
    // How many of `count` attempts, each for another address, pass.
    const auto allowed = [](RateLimiter &limiter, const AuthSettings &settings, Attempt attempt,
                            const QHostAddress &from, int count) {
        int passed = 0;
        for (int i = 0; i < count; ++i) {
            try {
                limitAttempt(limiter, settings, attempt, QStringLiteral("a%1@example.test").arg(i), from);
                ++passed;
            } catch (const AuthError &error) {
                EXPECT_EQ(error.status, 429);
            }
        }
        return passed;
    };
    for (const Attempt attempt : {Attempt::SignUp, Attempt::Recovery}) {
        RateLimiter limiter;
        const int passed = allowed(limiter, defaults, attempt, client, 20);
        EXPECT_GE(passed, 3) << int(attempt);
        EXPECT_LE(passed, 10) << int(attempt);
        EXPECT_EQ(allowed(limiter, defaults, attempt, neighbour, 1), 1) << "another client has its own budget";
        RateLimiter testLimiter;
        EXPECT_EQ(allowed(testLimiter, testStack, attempt, client, 20), 20) << int(attempt);
    }
    RateLimiter limiter;
    EXPECT_EQ(allowed(limiter, defaults, Attempt::SignIn, client, 100), 100);
}

TEST(AuthTokens, AccessTokenCarriesTheSessionClaims)
{
    const SessionFacts facts{QJsonObject{{"id", "6a0c61b4-8f33-4d55-9d2b-0d1f7c2a0001"},
                                         {"email", "a@example.com"},
                                         {"phone", ""},
                                         {"role", "authenticated"},
                                         {"app_metadata", QJsonObject{{"provider", "email"}}},
                                         {"user_metadata", QJsonObject{{"name", "A"}}},
                                         {"is_anonymous", false}},
                             QStringLiteral("5b7e0d6a-0000-4000-8000-000000000001"), QStringLiteral("password"),
                             1700000000};
    const IssuedSession session =
        issueSession(facts, QStringLiteral("refresh"), QStringLiteral("http://x/auth/v1"), "secret", 1700000100, 3600);
    EXPECT_EQ(session.expiresAt, 1700003700);
    const auto verified =
        verifyJwt(session.accessToken.toLatin1(), "secret", QDateTime::fromSecsSinceEpoch(1700000200));
    ASSERT_TRUE(std::holds_alternative<QJsonObject>(verified));
    const QJsonObject claims = std::get<QJsonObject>(verified);
    EXPECT_EQ(claims.value("sub").toString(), QStringLiteral("6a0c61b4-8f33-4d55-9d2b-0d1f7c2a0001"));
    EXPECT_EQ(claims.value("aud").toString(), QStringLiteral("authenticated"));
    EXPECT_EQ(claims.value("role").toString(), QStringLiteral("authenticated"));
    EXPECT_EQ(claims.value("session_id").toString(), facts.sessionId);
    EXPECT_EQ(claims.value("iss").toString(), QStringLiteral("http://x/auth/v1"));
    EXPECT_EQ(claims.value("aal").toString(), QStringLiteral("aal1"));
    EXPECT_EQ(claims.value("amr").toArray().first().toObject().value("method").toString(), QStringLiteral("password"));
    EXPECT_EQ(claims.value("user_metadata").toObject().value("name").toString(), QStringLiteral("A"));
    EXPECT_EQ(claims.value("exp").toInteger(), 1700003700);
}

TEST(AuthRules, AddressesPasswordsAndBanDurations)
{
    EXPECT_EQ(normalizeEmail(QStringLiteral("  Mario.Rossi@Example.COM ")), QStringLiteral("mario.rossi@example.com"));
    for (const char *bad : {"", "mario", "mario@", "mario@example", "ma rio@example.com", "a@b@c.it"})
        EXPECT_FALSE(isValidEmail(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(isValidEmail(QStringLiteral("mario.rossi+x@example.co.uk")));
    EXPECT_THROW(requireAcceptablePassword(QStringLiteral("12345")), AuthError);
    EXPECT_NO_THROW(requireAcceptablePassword(QStringLiteral("123456")));
    EXPECT_NO_THROW(requireAcceptablePassword(QString(72, u'x')));
    // 36 characters of two bytes each fill bcrypt's 72 bytes; one more would be cut off.
    EXPECT_NO_THROW(requireAcceptablePassword(QString(36, QChar(0x00e8))));
    EXPECT_THROW(requireAcceptablePassword(QString(37, QChar(0x00e8))), AuthError);

    EXPECT_EQ(parseBanDuration(QStringLiteral("none")), 0);
    EXPECT_EQ(parseBanDuration(QStringLiteral("24h")), 86400);
    EXPECT_EQ(parseBanDuration(QStringLiteral("1h30m15s")), 5415);
    EXPECT_EQ(parseBanDuration(QStringLiteral("forever")), std::nullopt);
    EXPECT_EQ(parseBanDuration(QString()), std::nullopt);
}

// The program has no field for a one-time code, so a mail that offered one would send people nowhere.
TEST(AuthMail, EveryLinkMailCarriesItsLinkAndNoCode)
{
    for (const char *type : {"signup", "invite", "recovery", "magiclink", "email_change"}) {
        const MailText text = mailFor(QString::fromUtf8(type), QStringLiteral("http://x/verify?token=t"), 86400);
        EXPECT_FALSE(text.subject.isEmpty()) << type;
        EXPECT_TRUE(text.body.contains(QStringLiteral("http://x/verify?token=t"))) << type;
        EXPECT_TRUE(text.body.contains(QStringLiteral("24 ore"))) << type;
        EXPECT_FALSE(text.body.contains(QStringLiteral("codice"), Qt::CaseInsensitive)) << type;
    }
}

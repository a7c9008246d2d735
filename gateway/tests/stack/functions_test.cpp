// The server functions behind /functions/v1 against the running stack.
#include "common/jwt.h"
#include "outbox_reader.h"
#include "stack_client.h"

#include <QUrlQuery>
#include <QUuid>

#include <gtest/gtest.h>

using namespace korvan::gateway;
using namespace korvan::gateway::testing;

namespace {

Reply callFunction(const StackEnv &env, const QString &name, const QJsonObject &body, const QByteArray &token,
                   const QByteArray &method = "POST")
{
    Headers headers{{"apikey", env.anonKey}, {"Content-Type", "application/json"}};
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token});
    return send(method, env.url + QStringLiteral("/functions/v1/") + name, headers,
                QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QString uniqueEmail(const char *prefix)
{
    return QString::fromUtf8(prefix) + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral("@example.test");
}

} // namespace

TEST(Functions, PlatformAnswersUnknownNamesMissingAndBadTokensAndPreflight)
{
    KORVAN_REQUIRE_STACK(env);
    const Reply unknown = callFunction(env, QStringLiteral("no_such_function"), {}, env.anonKey);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.object(), (QJsonObject{{"code", "NOT_FOUND"}, {"message", "Requested function was not found"}}));
    EXPECT_EQ(unknown.header("sb-error-code"), "NOT_FOUND");

    const Reply missing = callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", "a@example.test"}}, {});
    EXPECT_EQ(missing.status, 401);
    EXPECT_EQ(missing.object(), (QJsonObject{{"code", 401}, {"message", "Missing authorization header"}}));

    QJsonObject expired{{"role", "anon"}, {"exp", double(QDateTime::currentSecsSinceEpoch() - 120)}};
    for (const QByteArray &token : {signJwt(QJsonObject{{"role", "anon"}}, "wrong secret"), signJwt(expired, env.jwtSecret),
                                    QByteArray("not-a-jwt")}) {
        const Reply invalid = callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", "a@example.test"}}, token);
        EXPECT_EQ(invalid.status, 401);
        EXPECT_EQ(invalid.object(), (QJsonObject{{"code", 401}, {"message", "Invalid JWT"}}));
    }

    const Reply preflight = send("OPTIONS", env.url + QStringLiteral("/functions/v1/reset_password"),
                                 {{"Origin", "http://localhost"}, {"Access-Control-Request-Method", "POST"}});
    EXPECT_EQ(preflight.status, 200);
    EXPECT_EQ(preflight.header("access-control-allow-origin"), "*");
    EXPECT_TRUE(preflight.header("access-control-allow-headers").contains("authorization"));
}

TEST(Functions, ResetPasswordAnswersAlikeAndMailsOnlyRealUsers)
{
    KORVAN_REQUIRE_STACK(env);
    const TestUser caller = StackClient(env).createUser(QStringLiteral("resetcaller"));
    const TestUser member = StackClient(env).createUser(QStringLiteral("resetmember"));
    const QString ghost = uniqueEmail("ghost");

    const Reply known = callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", member.email}}, caller.accessToken);
    const Reply unknown = callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", ghost}}, caller.accessToken);
    EXPECT_EQ(known.status, 200);
    EXPECT_EQ(unknown.status, known.status);
    EXPECT_EQ(unknown.body, known.body);
    EXPECT_EQ(messageCountTo(env, ghost), 0);

    const std::optional<OutboxMessage> mail = lastMessageTo(env, member.email);
    ASSERT_TRUE(mail.has_value());
    EXPECT_TRUE(mail->actionLink.contains(QStringLiteral("type=recovery")));
    const Reply followed = send("GET", mail->actionLink);
    ASSERT_EQ(followed.status, 303);
    EXPECT_TRUE(followed.header("location").startsWith("korvanapp://reset-password#access_token="));

    const Reply bad = callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", "not an address"}}, caller.accessToken);
    EXPECT_EQ(bad.status, 400);
    EXPECT_FALSE(bad.object().value("error").toString().isEmpty());
}

TEST(Functions, ResetPasswordIsRateLimitedPerAddressAndPerCaller)
{
    KORVAN_REQUIRE_STACK(env);
    const TestUser caller = StackClient(env).createUser(QStringLiteral("resetlimit"));
    const TestUser member = StackClient(env).createUser(QStringLiteral("resetlimited"));
    EXPECT_EQ(callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", member.email}}, caller.accessToken).status, 200);
    const Reply again = callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", member.email}}, caller.accessToken);
    EXPECT_EQ(again.status, 429);
    EXPECT_FALSE(again.object().value("error").toString().isEmpty());
    EXPECT_EQ(messageCountTo(env, member.email), 1);

    // One caller cannot spray links over many addresses either: the budget runs out whatever the address.
    int refused = 0;
    for (int i = 0; i < 12; ++i) {
        const Reply reply = callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", uniqueEmail("spray")}},
                                         caller.accessToken);
        refused += reply.status == 429 ? 1 : 0;
    }
    EXPECT_GT(refused, 0);
}

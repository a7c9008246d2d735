// The auth service against the running stack, as the official clients use it.
#include "common/jwt.h"
#include "outbox_reader.h"
#include "second_gateway.h"
#include "stack_client.h"

#include <QDateTime>
#include <QJsonArray>
#include <QThread>
#include <QUrlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace korvan::gateway;
using namespace korvan::gateway::testing;

namespace {

// Compact output has no line breaks or indentation, so request bodies carry just the object.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Sends one request to the auth service of any gateway. GET and DELETE go out with no body, other
// methods with at least an empty object. An empty token leaves the Authorization header out
// altogether, which is how the tests ask as nobody; extra headers come last, after the key and
// content type.
Reply authCall(const QString &baseUrl, const QByteArray &apiKey, const QByteArray &method, const QString &pathAndQuery,
               const QJsonObject &body = {}, const QByteArray &token = {}, const Headers &extra = {})
{
    Headers headers{{"apikey", apiKey}, {"Content-Type", "application/json"}};
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token});
    headers.append(extra);
    return send(method, baseUrl + QStringLiteral("/auth/v1") + pathAndQuery, headers,
                method == "GET" || method == "DELETE" ? QByteArray() : json(body));
}

// The same call to the shared stack with its publishable key. Administrative calls keep that key
// in the apikey header and pass the service key as the bearer token, so it is the token that
// decides the role.
Reply authCall(const StackFacts &env, const QByteArray &method, const QString &pathAndQuery,
               const QJsonObject &body = {}, const QByteArray &token = {}, const Headers &extra = {})
{
    return authCall(env.url, env.publishableKey, method, pathAndQuery, body, token, extra);
}

QString uniqueEmail(const char *prefix)
{
    return QString::fromUtf8(prefix) + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12) +
           QStringLiteral("@example.test");
}

// Reads the code from either body format. The older one holds a number in code and the text in
// error_code, so error_code has to be looked for first: toString() on the number would give an
// empty string.
QString errorCode(const Reply &reply)
{
    const QJsonObject body = reply.object();
    return body.contains(QStringLiteral("error_code")) ? body.value(QStringLiteral("error_code")).toString()
                                                       : body.value(QStringLiteral("code")).toString();
}

// The fragment of a redirect as the clients split it: pairs joined by '&', '+' as a blank.
QUrlQuery fragmentOf(const QByteArray &location)
{
    // Everything after the first '#' is kept. QUrlQuery does not read '+' as a blank, so each one
    // becomes %20 before parsing; a real plus sign arrives as %2B and is not touched.
    QString fragment = QString::fromUtf8(location).section(u'#', 1);
    return QUrlQuery(fragment.replace(u'+', QStringLiteral("%20")));
}

// Returns the access token of a new session, or an empty array when the sign-in is refused, since
// a missing field reads as an empty string. Callers check for emptiness instead of a status.
QByteArray signedIn(const StackFacts &env, const QString &email, const QString &password)
{
    const Reply reply = authCall(env, "POST", QStringLiteral("/token?grant_type=password"),
                                 QJsonObject{{"email", email}, {"password", password}});
    return reply.object().value(QStringLiteral("access_token")).toString().toUtf8();
}

} // namespace

TEST(Auth, BadPasswordIsInvalidCredentialsInBothBodyFormats)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("badpw"));
    const QJsonObject credentials{{"email", user.email}, {"password", "not-the-password"}};

    // With no version header the answer has the older shape, a numeric code beside error_code and
    // msg. Whole objects are compared, so an additional field would fail the test too.
    const Reply legacy = authCall(env, "POST", QStringLiteral("/token?grant_type=password"), credentials);
    EXPECT_EQ(legacy.status, 400);
    EXPECT_EQ(
        legacy.object(),
        (QJsonObject{{"code", 400}, {"error_code", "invalid_credentials"}, {"msg", "Invalid login credentials"}}));
    EXPECT_EQ(legacy.header("x-sb-error-code"), "invalid_credentials");

    // The version header alone switches the shape: code becomes the text and msg becomes message,
    // while the status stays 400.
    const Reply current = authCall(env, "POST", QStringLiteral("/token?grant_type=password"), credentials, {},
                                   {{"X-Supabase-Api-Version", "2024-01-01"}});
    EXPECT_EQ(current.status, 400);
    EXPECT_EQ(current.object(),
              (QJsonObject{{"code", "invalid_credentials"}, {"message", "Invalid login credentials"}}));

    // An unknown address is refused with the very same answer.
    const Reply unknown = authCall(env, "POST", QStringLiteral("/token?grant_type=password"),
                                   QJsonObject{{"email", uniqueEmail("nobody")}, {"password", "whatever"}});
    // Raw bytes are compared, not parsed fields, so not even the order or spacing of the answer
    // tells whether an address has an account.
    EXPECT_EQ(unknown.body, legacy.body);
}

TEST(Auth, KeyIsRequiredExceptOnVerifyAndPreflight)
{
    KORVAN_USE_STACK(env);
    // These calls use send() directly because authCall would add a key. A missing key and a wrong
    // one share the status 401 and differ only in their message.
    const Reply missing = send("GET", env.url + QStringLiteral("/auth/v1/settings"));
    EXPECT_EQ(missing.status, 401);
    EXPECT_EQ(missing.object().value("message").toString(), QStringLiteral("No API key found in request"));
    const Reply wrong = send("GET", env.url + QStringLiteral("/auth/v1/settings"), {{"apikey", "nope"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.object().value("message").toString(), QStringLiteral("Invalid API key"));
    // A mailed link is opened by a browser, which cannot add an apikey header. Even this unknown
    // token gets a redirect and not a 401, so the request got past the key check.
    EXPECT_EQ(send("GET", env.url + QStringLiteral("/auth/v1/verify?type=recovery&token=x")).status, 303);
    // A browser's preflight carries no key and still gets its answer.
    const Reply preflight = send("OPTIONS", env.url + QStringLiteral("/auth/v1/token?grant_type=password"),
                                 {{"Origin", "http://localhost"}, {"Access-Control-Request-Method", "POST"}});
    EXPECT_EQ(preflight.status, 200);
    EXPECT_EQ(preflight.header("access-control-allow-origin"), "*");
}

TEST(Auth, SessionCarriesTheClaimsTheClientsRead)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("claims"));
    ASSERT_FALSE(user.accessToken.isEmpty());
    // The result is a variant that holds the claims only when the token verifies against the
    // project secret; any other alternative stops the test before std::get would throw.
    const auto verified = verifyJwt(user.accessToken, env.jwtSecret);
    ASSERT_TRUE(std::holds_alternative<QJsonObject>(verified));
    const QJsonObject claims = std::get<QJsonObject>(verified);
    EXPECT_EQ(claims.value("sub").toString(), user.id);
    EXPECT_EQ(claims.value("role").toString(), QStringLiteral("authenticated"));
    EXPECT_EQ(claims.value("aud").toString(), QStringLiteral("authenticated"));
    EXPECT_EQ(claims.value("email").toString(), user.email);
    EXPECT_FALSE(claims.value("session_id").toString().isEmpty());
    // The issuer is the gateway's public address plus the service path, so it depends on the
    // stack's configured URL.
    EXPECT_EQ(claims.value("iss").toString(), env.url + QStringLiteral("/auth/v1"));
    // amr is a list of objects, one for each way of signing in; the first names the password for
    // this session.
    EXPECT_EQ(claims.value("amr").toArray().first().toObject().value("method").toString(), QStringLiteral("password"));

    // The token is also used, not just decoded: the service must find the same user behind it,
    // with a single identity.
    const Reply me = authCall(env, "GET", QStringLiteral("/user"), {}, user.accessToken);
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(me.object().value("id").toString(), user.id);
    EXPECT_EQ(me.object().value("identities").toArray().size(), 1);
}

TEST(Auth, RefreshRotatesAndAReusedTokenEndsTheSession)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("refresh"));
    // Spends the refresh token that came with the new user. The answer is a full session, with a
    // different refresh token, an hour's lifetime and the user.
    const Reply first = authCall(env, "POST", QStringLiteral("/token?grant_type=refresh_token"),
                                 QJsonObject{{"refresh_token", QString::fromUtf8(user.refreshToken)}});
    ASSERT_EQ(first.status, 200);
    const QString rotated = first.object().value("refresh_token").toString();
    EXPECT_NE(rotated.toUtf8(), user.refreshToken);
    EXPECT_EQ(first.object().value("token_type").toString(), QStringLiteral("bearer"));
    EXPECT_EQ(first.object().value("expires_in").toInt(), 3600);
    EXPECT_EQ(first.object().value("user").toObject().value("id").toString(), user.id);

    // Presents the first token again after its successor exists. This must come before the rotated
    // token is tried, because it is the reuse that ends the session.
    const Reply reuse = authCall(env, "POST", QStringLiteral("/token?grant_type=refresh_token"),
                                 QJsonObject{{"refresh_token", QString::fromUtf8(user.refreshToken)}});
    EXPECT_EQ(reuse.status, 400);
    EXPECT_EQ(errorCode(reuse), QStringLiteral("refresh_token_already_used"));

    // Whoever held the rotated token loses it too: the session is over.
    const Reply afterReuse = authCall(env, "POST", QStringLiteral("/token?grant_type=refresh_token"),
                                      QJsonObject{{"refresh_token", rotated}});
    EXPECT_EQ(afterReuse.status, 400);
    EXPECT_EQ(errorCode(afterReuse), QStringLiteral("refresh_token_not_found"));
    // The access token has not reached its expiry, yet it is refused, because the service looks at
    // the session behind it and not only at the signature and time.
    EXPECT_EQ(authCall(env, "GET", QStringLiteral("/user"), {}, user.accessToken).status, 403);
}

TEST(Auth, SignupWithAutoConfirmSignsInAndRefusesATakenAddress)
{
    KORVAN_USE_STACK(env);
    const QString email = uniqueEmail("signup");
    // The address goes out in upper case and is expected back in lower case, so the stored form is
    // normalised. The later case with the lower-case address therefore meets the same account.
    const Reply created = authCall(
        env, "POST", QStringLiteral("/signup"),
        QJsonObject{{"email", email.toUpper()}, {"password", "secret-1"}, {"data", QJsonObject{{"name", "Ada"}}}});
    ASSERT_EQ(created.status, 200);
    EXPECT_FALSE(created.object().value("access_token").toString().isEmpty());
    const QJsonObject user = created.object().value("user").toObject();
    EXPECT_EQ(user.value("email").toString(), email);
    EXPECT_EQ(user.value("user_metadata").toObject().value("name").toString(), QStringLiteral("Ada"));

    struct Case
    {
        QJsonObject body;
        int status;
        const char *code;
    };
    // Each row breaks one rule and keeps the rest valid: a taken address with a good password, a
    // fresh address with five characters, and a good password with text that is no address. The
    // codes must stay distinct, since they are what a client can act on.
    const Case cases[] = {
        {QJsonObject{{"email", email}, {"password", "another-1"}}, 422, "user_already_exists"},
        {QJsonObject{{"email", uniqueEmail("weak")}, {"password", "12345"}}, 422, "weak_password"},
        {QJsonObject{{"email", "not-an-address"}, {"password", "secret-1"}}, 400, "validation_failed"},
    };
    for (const Case &c : cases) {
        const Reply reply = authCall(env, "POST", QStringLiteral("/signup"), c.body);
        EXPECT_EQ(reply.status, c.status) << c.code;
        EXPECT_EQ(errorCode(reply), QString::fromUtf8(c.code));
    }
    // Asks again for the weak password to look at the details, which the table does not cover: the
    // reasons list holds just the length. The refusal created no account, and the address is new
    // in any case.
    const Reply weak = authCall(env, "POST", QStringLiteral("/signup"),
                                QJsonObject{{"email", uniqueEmail("weak")}, {"password", "12345"}});
    EXPECT_EQ(weak.object().value("weak_password").toObject().value("reasons").toArray(),
              QJsonArray{QStringLiteral("length")});
}

TEST(Auth, SignupWithoutAutoConfirmWaitsForTheMailedLink)
{
    KORVAN_USE_STACK(env);
    // Auto-confirmation is a gateway setting, so a second gateway runs with it off while the
    // shared one keeps it on for the other tests. Its mail is still found through the shared
    // stack's facts.
    const SecondGateway confirming(env, {{QStringLiteral("KORVAN_AUTH_AUTOCONFIRM"), QStringLiteral("false")}});
    ASSERT_TRUE(confirming.running());
    const QString email = uniqueEmail("confirm");
    const QJsonObject credentials{{"email", email}, {"password", "secret-1"}};

    const Reply created =
        authCall(confirming.url(), env.publishableKey, "POST", QStringLiteral("/signup"), credentials);
    ASSERT_EQ(created.status, 200);
    // Without a session the answer is the bare user, so identities and id sit at the top level and
    // not under a user field as they do after a confirmed sign-up.
    EXPECT_FALSE(created.object().contains("access_token"));
    EXPECT_TRUE(created.object().contains("confirmation_sent_at"));
    EXPECT_EQ(created.object().value("identities").toArray().size(), 1);

    // The password is right here, so the refusal can only come from the unconfirmed address. The
    // same credentials are sent again after the link was followed and must then succeed.
    const Reply early = authCall(confirming.url(), env.publishableKey, "POST",
                                 QStringLiteral("/token?grant_type=password"), credentials);
    EXPECT_EQ(early.status, 400);
    EXPECT_EQ(errorCode(early), QStringLiteral("email_not_confirmed"));

    // The link is available only through the mail. The assertion guards the dereference below, as
    // an empty optional has no link to follow.
    const std::optional<OutboxMessage> mail = lastMessageTo(env, email);
    ASSERT_TRUE(mail.has_value());
    const Reply followed = send("GET", mail->actionLink);
    ASSERT_EQ(followed.status, 303);
    // The type in the fragment tells the landing page which flow brought the visitor, here a
    // sign-up and not a recovery or an invitation.
    EXPECT_EQ(fragmentOf(followed.header("location")).queryItemValue("type"), QStringLiteral("signup"));
    EXPECT_EQ(authCall(confirming.url(), env.publishableKey, "POST", QStringLiteral("/token?grant_type=password"),
                       credentials)
                  .status,
              200);

    // A confirmed address signed up again: an answer that looks like a new user and reveals nothing.
    const Reply again = authCall(confirming.url(), env.publishableKey, "POST", QStringLiteral("/signup"), credentials);
    EXPECT_EQ(again.status, 200);
    EXPECT_TRUE(again.object().value("identities").toArray().isEmpty());
    EXPECT_NE(again.object().value("id").toString(), created.object().value("id").toString());
}

TEST(Auth, LogoutScopesEndTheRightSessions)
{
    KORVAN_USE_STACK(env);
    // One row for each scope: the status /user gives afterwards to the session that signed out and
    // to the user's other session. 200 means still open and 403 means ended.
    struct Case
    {
        const char *scope;
        int callerAfter;
        int otherAfter;
    };
    for (const Case c : {Case{"local", 403, 200}, Case{"others", 200, 403}, Case{"global", 403, 403}}) {
        // Every scope gets a new user, because the previous pass has ended at least one session.
        // createUser supplies the calling session and signedIn opens the second, so both belong to
        // one account.
        const TestUser user = StackClient(env).createUser(QStringLiteral("logout"));
        const QByteArray other = signedIn(env, user.email, user.password);
        const Reply out =
            authCall(env, "POST", QStringLiteral("/logout?scope=") + QString::fromUtf8(c.scope), {}, user.accessToken);
        EXPECT_EQ(out.status, 204) << c.scope;
        const Reply callerAfter = authCall(env, "GET", QStringLiteral("/user"), {}, user.accessToken);
        EXPECT_EQ(callerAfter.status, c.callerAfter) << c.scope;
        // The error code is read only where the caller's session should have ended; under the
        // scope "others" it goes on, and its answer carries no error.
        if (c.callerAfter == 403) {
            EXPECT_EQ(errorCode(callerAfter), QStringLiteral("session_not_found"));
        }
        EXPECT_EQ(authCall(env, "GET", QStringLiteral("/user"), {}, other).status, c.otherAfter) << c.scope;
    }
}

TEST(Auth, ExpiredOrForgedTokensAreRefused)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("forged"));
    // Starts from the claims of a real session so that each forged token differs from a good one
    // in a single respect. std::get throws if the token does not verify, so the test cannot go on
    // with empty claims.
    QJsonObject claims = std::get<QJsonObject>(verifyJwt(user.accessToken, env.jwtSecret));
    QJsonObject expired = claims;
    // Puts the expiry two minutes into the past and leaves the signature valid, so time is the
    // only ground for refusal.
    expired.insert("exp", double(QDateTime::currentSecsSinceEpoch() - 120));
    QJsonObject otherUser = claims;
    // A random id under a correct signature passes the token checks and fails at the lookup, hence
    // user_not_found where the other rows give bad_jwt.
    otherUser.insert("sub", QUuid::createUuid().toString(QUuid::WithoutBraces));

    struct Case
    {
        const char *name;
        QByteArray token;
        int status;
        const char *code;
    };
    const Case cases[] = {
        {"wrong secret", signJwt(claims, "not the project secret"), 403, "bad_jwt"},
        {"expired", signJwt(expired, env.jwtSecret), 403, "bad_jwt"},
        {"garbage", "abc.def", 403, "bad_jwt"},
        {"key without user", env.publishableKey, 403, "bad_jwt"},
        {"unknown user", signJwt(otherUser, env.jwtSecret), 403, "user_not_found"},
    };
    for (const Case &c : cases) {
        const Reply reply = authCall(env, "GET", QStringLiteral("/user"), {}, c.token);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(errorCode(reply), QString::fromUtf8(c.code)) << c.name;
    }
    // No token is given, so authCall sends no Authorization header at all; that has a code of its
    // own, apart from a token that is present but bad.
    EXPECT_EQ(errorCode(authCall(env, "GET", QStringLiteral("/user"))), QStringLiteral("no_authorization"));
}

TEST(Auth, RecoveryLinkFromTheOutboxSignsInThroughTheFragment)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("recover"));
    const Reply asked = authCall(env, "POST", QStringLiteral("/recover?redirect_to=korvanapp%3A%2F%2Freset-password"),
                                 QJsonObject{{"email", user.email}});
    ASSERT_EQ(asked.status, 200);
    // The answer is an empty object, so the caller learns nothing from it about the account or the
    // mail.
    EXPECT_EQ(asked.object(), QJsonObject());
    const std::optional<OutboxMessage> mail = lastMessageTo(env, user.email);
    ASSERT_TRUE(mail.has_value());
    EXPECT_TRUE(mail->body.contains(mail->actionLink));

    const Reply followed = send("GET", mail->actionLink);
    ASSERT_EQ(followed.status, 303);
    const QByteArray location = followed.header("location");
    EXPECT_TRUE(location.startsWith("korvanapp://reset-password#access_token=")) << location.constData();
    const QUrlQuery fragment = fragmentOf(location);
    // queryItems() keeps the order of the fragment, so this comparison fixes the names, their
    // order and the absence of others.
    QStringList keys;
    for (const auto &[key, value] : fragment.queryItems())
        keys.append(key);
    EXPECT_EQ(keys, (QStringList{"access_token", "expires_at", "expires_in", "refresh_token", "token_type", "type"}));
    EXPECT_EQ(fragment.queryItemValue("type"), QStringLiteral("recovery"));
    EXPECT_EQ(fragment.queryItemValue("token_type"), QStringLiteral("bearer"));
    const QByteArray token = fragment.queryItemValue("access_token").toUtf8();
    // Asking for the user with the token from the fragment shows that the link opened a working
    // session for the right account.
    EXPECT_EQ(authCall(env, "GET", QStringLiteral("/user"), {}, token).object().value("id").toString(), user.id);

    // The set-password screen then changes the password with that session.
    const QByteArray newPassword = "brand-new-1";
    // Tried before the real change, while the old password is still in force; afterwards it would
    // count as a new one and be accepted.
    const Reply same = authCall(env, "PUT", QStringLiteral("/user"), QJsonObject{{"password", user.password}}, token);
    EXPECT_EQ(same.status, 422);
    EXPECT_EQ(errorCode(same), QStringLiteral("same_password"));
    EXPECT_EQ(
        authCall(env, "PUT", QStringLiteral("/user"), QJsonObject{{"password", QString::fromUtf8(newPassword)}}, token)
            .status,
        200);
    // A fresh sign-in shows that the new password was stored; a 200 from the change alone would
    // not.
    EXPECT_FALSE(signedIn(env, user.email, QString::fromUtf8(newPassword)).isEmpty());

    // A link works once; the second visit lands with an error fragment instead.
    const Reply again = send("GET", mail->actionLink);
    ASSERT_EQ(again.status, 303);
    const QUrlQuery failure = fragmentOf(again.header("location"));
    EXPECT_EQ(failure.queryItemValue("error"), QStringLiteral("access_denied"));
    EXPECT_EQ(failure.queryItemValue("error_code"), QStringLiteral("otp_expired"));
    // Full decoding turns the %20 that fragmentOf put in place of each '+' back into a blank, so
    // the text can be compared as a reader sees it.
    EXPECT_EQ(failure.queryItemValue("error_description", QUrl::FullyDecoded),
              QStringLiteral("Email link is invalid or has expired"));
}

TEST(Auth, ExpiredLinkLandsWithTheErrorFragment)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("expired"));
    ASSERT_EQ(authCall(env, "POST", QStringLiteral("/recover"), QJsonObject{{"email", user.email}}).status, 200);
    const std::optional<OutboxMessage> mail = lastMessageTo(env, user.email);
    ASSERT_TRUE(mail.has_value());
    // Ages the stored link directly so that the test need not wait out its lifetime. It has to
    // follow the request, since only then is there a link to this address.
    ASSERT_TRUE(expireLinksTo(env, user.email));
    const Reply followed = send("GET", mail->actionLink);
    ASSERT_EQ(followed.status, 303);
    // The recovery named no redirect, so the landing falls back to the stack's own address. The
    // raw header is compared here without fragmentOf, which also fixes the order of the pairs and
    // the '+' for blanks.
    EXPECT_EQ(followed.header("location"), env.url.toUtf8() +
                                               "#error=access_denied&error_code=otp_expired"
                                               "&error_description=Email+link+is+invalid+or+has+expired");
}

TEST(Auth, LinksNeverRedirectOutsideTheAllowedList)
{
    KORVAN_USE_STACK(env);
    // The token is unknown on purpose: a failed link redirects as well, so its target must pass
    // the same list as that of a good one.
    QString link = QStringLiteral("/auth/v1/verify?type=recovery&token=unknown&redirect_to=");
    const Reply evil = send("GET", env.url + link + QStringLiteral("https%3A%2F%2Fevil.example%2F"));
    ASSERT_EQ(evil.status, 303);
    // The '#' must follow the stack's address directly. A prefix check without it would also
    // accept a longer host name or path that merely begins the same way.
    EXPECT_TRUE(evil.header("location").startsWith(env.url.toUtf8() + '#')) << evil.header("location").constData();
}

// A landing page's address is short: a longer redirect_to is refused on every call that takes one, in the body or
// in the query, and one at the limit still works.
TEST(Auth, ARedirectLongerThanALinkNeedsIsRefusedOnEveryCallThatTakesOne)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("long-redirect"));
    const QString base = QStringLiteral("korvanapp://x/");
    // The base has 14 characters, so 4,082 slashes fill it up to 4,096, the longest accepted; one
    // more makes 4,097, the shortest refused.
    const QString longest = base + QString(4096 - base.size(), u'/');
    const QString tooLong = longest + u'/';
    struct Case
    {
        const char *name;
        QString path;
        QJsonObject body;
        QByteArray token;
    };
    // Builds the rows anew on every call, so the refused and the accepted round each use fresh
    // addresses and neither meets an account or mail limit left by the other. The rows are
    // returned by value, and the lambda must not outlive the user and env it refers to.
    const auto cases = [&](const QString &redirect) {
        // Encoding turns each slash and the colon into three characters, so the longest redirect
        // takes 12,268 in the query. It is still accepted there, which shows that the limit counts
        // decoded characters.
        const QString query = QStringLiteral("?redirect_to=") + QString::fromLatin1(QUrl::toPercentEncoding(redirect));
        return std::vector<Case>{
            {"recover",
             QStringLiteral("/recover"),
             {{"email", uniqueEmail("long-recover")}, {"redirect_to", redirect}}},
            {"recover, query", QStringLiteral("/recover") + query, {{"email", uniqueEmail("long-query")}}},
            {"signup",
             QStringLiteral("/signup"),
             {{"email", uniqueEmail("long-signup")}, {"password", "a-good-password"}, {"redirect_to", redirect}}},
            {"invite",
             QStringLiteral("/invite"),
             {{"email", uniqueEmail("long-invite")}, {"redirect_to", redirect}},
             env.serviceKey},
            {"generate_link",
             QStringLiteral("/admin/generate_link"),
             {{"type", "invite"}, {"email", uniqueEmail("long-generated")}, {"redirect_to", redirect}},
             env.serviceKey},
            {"email change",
             QStringLiteral("/user") + query,
             {{"email", uniqueEmail("long-change")}},
             user.accessToken},
        };
    };
    for (const Case &c : cases(tooLong)) {
        // Only the email change goes to /user, which takes PUT; the other paths are posted to.
        // Rows without a token of their own leave it empty and send no Authorization header.
        const Reply reply = authCall(env, c.path.startsWith(u"/user") ? "PUT" : "POST", c.path, c.body, c.token);
        EXPECT_EQ(reply.status, 400) << c.name;
        EXPECT_EQ(errorCode(reply), QStringLiteral("validation_failed")) << c.name;
        EXPECT_TRUE(reply.object().value("msg").toString().contains(u"redirect_to")) << c.name;
        // The refusal must come before anything is sent: the address in the body would be the
        // recipient, and its outbox stays empty.
        EXPECT_EQ(messageCountTo(env, c.body.value("email").toString()), 0) << c.name;
    }
    for (const Case &c : cases(longest)) {
        const Reply reply = authCall(env, c.path.startsWith(u"/user") ? "PUT" : "POST", c.path, c.body, c.token);
        EXPECT_EQ(reply.status, 200) << c.name << ": " << reply.body.constData();
    }
}

TEST(Auth, RecoveryIsRateLimitedPerAddressWhetherOrNotItExists)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("ratelimit"));
    // The existing address and the invented one go through the same two steps and must get the
    // same answers, 200 and then 429. A difference in either would reveal which one has an
    // account.
    for (const QString &email : {user.email, uniqueEmail("ghost")}) {
        EXPECT_EQ(authCall(env, "POST", QStringLiteral("/recover"), QJsonObject{{"email", email}}).status, 200);
        const Reply second = authCall(env, "POST", QStringLiteral("/recover"), QJsonObject{{"email", email}});
        EXPECT_EQ(second.status, 429);
        EXPECT_EQ(errorCode(second), QStringLiteral("over_email_send_rate_limit"));
    }
    // The count is polled for up to kMailWritten, so a mail not yet written when the answer
    // arrives is still seen. One is expected, because the second request was refused.
    EXPECT_TRUE(waitUntil([&] { return messageCountTo(env, user.email) == 1; }, kMailWritten));
}

TEST(Auth, AdminCallsAreForTheServiceRoleOnly)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("admin"));
    // The token is valid and belongs to a signed-in user; it is the role that falls short, so the
    // code is not_admin and not one about the token.
    const Reply asUser = authCall(env, "GET", QStringLiteral("/admin/users"), {}, user.accessToken);
    EXPECT_EQ(asUser.status, 403);
    EXPECT_EQ(errorCode(asUser), QStringLiteral("not_admin"));
    // This call carries the publishable key and no bearer token, and that is not enough to invite
    // anyone either.
    EXPECT_EQ(authCall(env, "POST", QStringLiteral("/invite"), QJsonObject{{"email", uniqueEmail("inv")}}).status, 403);

    const Reply fetched = authCall(env, "GET", QStringLiteral("/admin/users/") + user.id, {}, env.serviceKey);
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.object().value("email").toString(), user.email);
    // One user to a page keeps the list short however many accounts the stack holds. The total
    // comes in a header, and since other tests add users only a lower bound can be checked.
    const Reply listed = authCall(env, "GET", QStringLiteral("/admin/users?per_page=1"), {}, env.serviceKey);
    EXPECT_EQ(listed.object().value("users").toArray().size(), 1);
    EXPECT_GE(listed.header("x-total-count").toInt(), 1);

    // The steps on this account depend on their order: the ban is seen in a sign-in with the right
    // password, which needs the account to exist, and the deletion comes last so that the final
    // lookup finds nobody.
    const Reply banned = authCall(env, "PUT", QStringLiteral("/admin/users/") + user.id,
                                  QJsonObject{{"ban_duration", "24h"}}, env.serviceKey);
    EXPECT_FALSE(banned.object().value("banned_until").toString().isEmpty());
    EXPECT_EQ(errorCode(authCall(env, "POST", QStringLiteral("/token?grant_type=password"),
                                 QJsonObject{{"email", user.email}, {"password", user.password}})),
              QStringLiteral("user_banned"));
    EXPECT_EQ(authCall(env, "DELETE", QStringLiteral("/admin/users/") + user.id, {}, env.serviceKey).status, 200);
    EXPECT_EQ(errorCode(authCall(env, "GET", QStringLiteral("/admin/users/") + user.id, {}, env.serviceKey)),
              QStringLiteral("user_not_found"));
}

TEST(Auth, InvitationLinkAndGeneratedLinksSignIn)
{
    KORVAN_USE_STACK(env);
    const QString invited = uniqueEmail("invited");
    const Reply invitation =
        authCall(env, "POST", QStringLiteral("/invite"), QJsonObject{{"email", invited}}, env.serviceKey);
    ASSERT_EQ(invitation.status, 200);
    EXPECT_TRUE(invitation.object().contains("invited_at"));
    const std::optional<OutboxMessage> mail = lastMessageTo(env, invited);
    ASSERT_TRUE(mail.has_value());
    const Reply followed = send("GET", mail->actionLink);
    EXPECT_EQ(fragmentOf(followed.header("location")).queryItemValue("type"), QStringLiteral("invite"));
    // The address already belongs to an account by now, so a second invitation is refused and does
    // not send another link.
    EXPECT_EQ(
        errorCode(authCall(env, "POST", QStringLiteral("/invite"), QJsonObject{{"email", invited}}, env.serviceKey)),
        QStringLiteral("email_exists"));

    // generate_link hands the link out without mail; its token and its code both redeem through POST /verify.
    const TestUser user = StackClient(env).createUser(QStringLiteral("genlink"));
    const Reply generated = authCall(env, "POST", QStringLiteral("/admin/generate_link"),
                                     QJsonObject{{"type", "magiclink"}, {"email", user.email}}, env.serviceKey);
    ASSERT_EQ(generated.status, 200);
    EXPECT_TRUE(generated.object().value("action_link").toString().contains("type=magiclink"));
    // Redeems the hashed token by POST, which answers with the session as JSON where a followed
    // link would answer with a redirect.
    const Reply byHash =
        authCall(env, "POST", QStringLiteral("/verify"),
                 QJsonObject{{"type", "magiclink"}, {"token_hash", generated.object().value("hashed_token")}});
    EXPECT_EQ(byHash.status, 200);
    EXPECT_EQ(byHash.object().value("user").toObject().value("id").toString(), user.id);
    // Sends exactly the same request again. The first one used the token up, so it now gets the
    // code of an expired link.
    const Reply spent =
        authCall(env, "POST", QStringLiteral("/verify"),
                 QJsonObject{{"type", "magiclink"}, {"token_hash", generated.object().value("hashed_token")}});
    EXPECT_EQ(spent.status, 403);
    EXPECT_EQ(errorCode(spent), QStringLiteral("otp_expired"));

    // A new link is needed because the first is spent. This one is redeemed by its short code,
    // which is sent together with the address, unlike the hash that stands alone.
    const Reply recovery = authCall(env, "POST", QStringLiteral("/admin/generate_link"),
                                    QJsonObject{{"type", "recovery"}, {"email", user.email}}, env.serviceKey);
    const Reply byCode = authCall(
        env, "POST", QStringLiteral("/verify"),
        QJsonObject{{"type", "recovery"}, {"email", user.email}, {"token", recovery.object().value("email_otp")}});
    EXPECT_EQ(byCode.status, 200);
}

TEST(Auth, TypedCodesHaveALimitedNumberOfAttempts)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("otp"));
    const Reply link = authCall(env, "POST", QStringLiteral("/admin/generate_link"),
                                QJsonObject{{"type", "recovery"}, {"email", user.email}}, env.serviceKey);
    const QString code = link.object().value("email_otp").toString();
    // The wrong code must never be the right one by chance: if the real code is 000000 the
    // attempts use 000001, and otherwise 000000.
    const QString wrong = code == u"000000" ? QStringLiteral("000001") : QStringLiteral("000000");
    int refused = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        // The comparison adds 1 for each 403 and 0 for anything else, so a total of 10 means that
        // every attempt was judged as a wrong code and none was limited yet.
        refused += authCall(env, "POST", QStringLiteral("/verify"),
                            QJsonObject{{"type", "recovery"}, {"email", user.email}, {"token", wrong}})
                       .status == 403;
    }
    EXPECT_EQ(refused, 10);
    // The right code comes eleventh and is refused with 429, so the limit is applied before the
    // code is accepted; otherwise guessing could go on until it hit.
    const Reply blocked = authCall(env, "POST", QStringLiteral("/verify"),
                                   QJsonObject{{"type", "recovery"}, {"email", user.email}, {"token", code}});
    EXPECT_EQ(blocked.status, 429);
    EXPECT_EQ(errorCode(blocked), QStringLiteral("over_request_rate_limit"));
}

TEST(Auth, EmailChangeTakesEffectWhenTheNewAddressConfirms)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("mover"));
    const QString newEmail = uniqueEmail("moved");
    // One request changes two things with different timing: the metadata is in force at once,
    // while the address only appears as new_email and the old one stays.
    const Reply pending =
        authCall(env, "PUT", QStringLiteral("/user"),
                 QJsonObject{{"email", newEmail}, {"data", QJsonObject{{"name", "Mario"}}}}, user.accessToken);
    ASSERT_EQ(pending.status, 200);
    EXPECT_EQ(pending.object().value("email").toString(), user.email);
    EXPECT_EQ(pending.object().value("new_email").toString(), newEmail);
    EXPECT_EQ(pending.object().value("user_metadata").toObject().value("name").toString(), QStringLiteral("Mario"));

    // The mail is looked for at the new address, since only someone who reads it there can
    // complete the change.
    const std::optional<OutboxMessage> mail = lastMessageTo(env, newEmail);
    ASSERT_TRUE(mail.has_value());
    const Reply followed = send("GET", mail->actionLink);
    // Following the link opens a session whose token is used for the next check, so the caller
    // needs no sign-in with the new address to see the move.
    const QByteArray token = fragmentOf(followed.header("location")).queryItemValue("access_token").toUtf8();
    const Reply moved = authCall(env, "GET", QStringLiteral("/user"), {}, token);
    EXPECT_EQ(moved.object().value("email").toString(), newEmail);
    EXPECT_FALSE(moved.object().contains("new_email"));
    // The password was never part of the change, so the old one must work together with the new
    // address.
    EXPECT_FALSE(signedIn(env, newEmail, user.password).isEmpty());
}

namespace {

// Whether each service accepts a token: a harmless call to every one of them.
struct ServiceProbe
{
    const char *service;
    std::function<Reply(const StackFacts &, const QByteArray &)> call;
    // Judges the answer in the terms of its own service: what counts as accepted is not the same
    // status everywhere, so callers must ask this and not compare with 200.
    std::function<bool(const Reply &)> accepted;
};

// The list is built on first use and then shared, so the returned reference stays valid for the
// whole run. The REST probe must stay first, because the sign-out test takes it with front().
const QList<ServiceProbe> &serviceProbes()
{
    static const QList<ServiceProbe> probes{
        {"rest",
         [](const StackFacts &env, const QByteArray &token) {
             return send("GET", env.url + QStringLiteral("/rest/v1/stores?select=id&limit=1"),
                         {{"apikey", env.publishableKey}, {"Authorization", "Bearer " + token}});
         },
         [](const Reply &reply) { return reply.status == 200; }},
        {"storage",
         [](const StackFacts &env, const QByteArray &token) {
             // Listing needs no stored object, so the probe succeeds on an empty bucket too and
             // changes nothing.
             return send("POST", env.url + QStringLiteral("/storage/v1/object/list/documents"),
                         {{"apikey", env.publishableKey},
                          {"Authorization", "Bearer " + token},
                          {"Content-Type", "application/json"}},
                         json(QJsonObject{{"prefix", ""}}));
         },
         [](const Reply &reply) { return reply.status == 200; }},
        {"functions",
         [](const StackFacts &env, const QByteArray &token) {
             // Without an address the function refuses the body, which it reads only after the token passed.
             return send("POST", env.url + QStringLiteral("/functions/v1/reset_password"),
                         {{"apikey", env.publishableKey},
                          {"Authorization", "Bearer " + token},
                          {"Content-Type", "application/json"}},
                         json(QJsonObject{}));
         },
         [](const Reply &reply) { return reply.status == 400; }},
        {"auth",
         [](const StackFacts &env, const QByteArray &token) {
             return authCall(env, "GET", QStringLiteral("/user"), {}, token);
         },
         [](const Reply &reply) { return reply.status == 200; }},
    };
    return probes;
}

} // namespace

TEST(Auth, TokensWithoutExpiryAreRefusedByEveryService)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("noexp"));
    QJsonObject claims = std::get<QJsonObject>(verifyJwt(user.accessToken, env.jwtSecret));
    // Without this, removing the claim below could be a change of nothing, and the test would
    // prove no more than that a token is refused.
    ASSERT_TRUE(claims.contains("exp"));
    // A control round: the untouched token passes everywhere, so a refusal in the second round
    // comes from the missing expiry and not from a service that is down or a probe that is wrong.
    for (const ServiceProbe &probe : serviceProbes())
        EXPECT_TRUE(probe.accepted(probe.call(env, user.accessToken))) << probe.service;
    claims.remove("exp");
    // Signed with the project's real secret, so the signature gives no reason for a refusal.
    const QByteArray neverExpiring = signJwt(claims, env.jwtSecret);
    for (const ServiceProbe &probe : serviceProbes()) {
        const Reply reply = probe.call(env, neverExpiring);
        EXPECT_FALSE(probe.accepted(reply)) << probe.service << ": " << reply.status << ' ' << reply.body.constData();
        // For the functions probe, "not accepted" merely means another status than 400, which a
        // 200 or a crash would satisfy as well. This line rules both out and asks for a deliberate
        // refusal.
        EXPECT_FALSE(reply.status == 200 || reply.status >= 500) << probe.service;
    }
}

TEST(Auth, ASignedOutSessionsTokenIsRefusedByEveryServiceWhileAnotherSessionGoesOn)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("signedout"));
    // Opens a second session for the same user, so that the test can tell the end of one session
    // from the end of the account's access.
    const Reply second = authCall(env, "POST", QStringLiteral("/token?grant_type=password"),
                                  {{"email", user.email}, {"password", user.password}});
    ASSERT_EQ(second.status, 200);
    const QByteArray other = second.object().value("access_token").toString().toUtf8();
    // Every service has seen the token, so a cached "still open" answer must not outlive the sign-out.
    for (const ServiceProbe &probe : serviceProbes())
        ASSERT_TRUE(probe.accepted(probe.call(env, user.accessToken))) << probe.service;

    // The local scope ends only the session that the token belongs to; with the global one the
    // second session would fail the checks below too.
    ASSERT_EQ(authCall(env, "POST", QStringLiteral("/logout?scope=local"), {}, user.accessToken).status, 204);
    for (const ServiceProbe &probe : serviceProbes()) {
        const Reply ended = probe.call(env, user.accessToken);
        EXPECT_FALSE(probe.accepted(ended)) << probe.service << ": " << ended.status << ' ' << ended.body.constData();
        // The services word the refusal differently, so either text will do. Checking it makes
        // sure that the session is the reason and not, say, a malformed request.
        EXPECT_TRUE(ended.body.contains("Session from session_id claim in JWT does not exist") ||
                    ended.object().value("message") == "Invalid JWT")
            << probe.service << ": " << ended.body.constData();
        // Asked straight after the refusal, for each service, so a remembered "ended" answer must
        // be tied to the session and not to the user.
        EXPECT_TRUE(probe.accepted(probe.call(env, other))) << probe.service;
    }
    // The REST client reads a code as well as the status, so its answer is checked more closely
    // than those of the others.
    const Reply rest = serviceProbes().front().call(env, user.accessToken);
    EXPECT_EQ(rest.status, 401);
    EXPECT_EQ(rest.object().value("code"), "PGRST301");
}

TEST(Auth, ASignOutThroughAnotherGatewayIsSeenWithinTheSessionCheckInterval)
{
    KORVAN_USE_STACK(env);
    // A remembered answer lives for one second here, which keeps the wait below short.
    const SecondGateway other(env, {{QStringLiteral("KORVAN_SESSION_CHECK_SECONDS"), QStringLiteral("1")}});
    ASSERT_TRUE(other.running());
    const TestUser user = StackClient(env).createUser(QStringLiteral("interval"));
    // Asks the second gateway, not the shared one, with the user's token each time it is called.
    const auto restStatus = [&] {
        return send("GET", other.url() + QStringLiteral("/rest/v1/stores?select=id&limit=1"),
                    {{"apikey", env.publishableKey}, {"Authorization", "Bearer " + user.accessToken}})
            .status;
    };
    // This first call also makes the second gateway remember the session as open; without it the
    // later 401 would not show that a remembered answer runs out.
    ASSERT_EQ(restStatus(), 200);
    // Ended by the shared stack's gateway: the other one only learns it when its remembered answer runs out.
    ASSERT_EQ(authCall(env, "POST", QStringLiteral("/logout?scope=local"), {}, user.accessToken).status, 204);
    // A tenth of a second more than the interval, so the remembered answer has run out when the
    // next call arrives.
    QThread::msleep(1100);
    EXPECT_EQ(restStatus(), 401);
}

TEST(Auth, UserMetadataIsCappedAtSignUpAndAfterMerges)
{
    KORVAN_USE_STACK(env);
    // 9,000 characters are over the cap on their own. The halves of 5,000 below each fit, and
    // together make 10,000, so only a check on the merged result can refuse the second.
    const QString big(9000, u'x');
    const Reply signup = authCall(
        env, "POST", QStringLiteral("/signup"),
        {{"email", uniqueEmail("bigmeta")}, {"password", "a-good-password"}, {"data", QJsonObject{{"notes", big}}}});
    EXPECT_EQ(signup.status, 400);
    EXPECT_EQ(errorCode(signup), QStringLiteral("validation_failed"));

    const TestUser user = StackClient(env).createUser(QStringLiteral("meta"));
    const QString half(5000, u'y');
    const Reply first =
        authCall(env, "PUT", QStringLiteral("/user"), {{"data", QJsonObject{{"a", half}}}}, user.accessToken);
    ASSERT_EQ(first.status, 200) << first.body.constData();
    const Reply second =
        authCall(env, "PUT", QStringLiteral("/user"), {{"data", QJsonObject{{"b", half}}}}, user.accessToken);
    EXPECT_EQ(second.status, 400);
    EXPECT_EQ(errorCode(second), QStringLiteral("validation_failed"));
    // Reads the user back to show that the refused merge was dropped whole: the first key keeps
    // its value and the second was not added.
    const QJsonObject kept =
        authCall(env, "GET", QStringLiteral("/user"), {}, user.accessToken).object().value("user_metadata").toObject();
    EXPECT_EQ(kept.value("a").toString(), half);
    EXPECT_FALSE(kept.contains("b"));
}

TEST(Auth, SignInSignUpAndRecoveryAreLimitedPerAddressAndPerClient)
{
    KORVAN_USE_STACK(env);
    // The budgets are kept small and differ, 3 for an address and 5 for a client, so the test can
    // tell which of them refuses a call.
    const SecondGateway limited(env, {{QStringLiteral("KORVAN_AUTH_ADDRESS_ATTEMPTS"), QStringLiteral("3")},
                                      {QStringLiteral("KORVAN_AUTH_CLIENT_ATTEMPTS"), QStringLiteral("5")}});
    ASSERT_TRUE(limited.running());
    const TestUser user = StackClient(env).createUser(QStringLiteral("limited"));
    // Goes to the limited gateway. All calls of this test come from one client, so they draw on
    // the same client budget for their kind.
    const auto call = [&](const QString &path, const QJsonObject &body) {
        return authCall(limited.url(), env.publishableKey, "POST", path, body);
    };
    const QString signInPath = QStringLiteral("/token?grant_type=password");

    // Guessing one address's password: three tries, then even the right password waits.
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(call(signInPath, {{"email", user.email}, {"password", "guess"}}).status, 400);
    // The password is right, so a 429 shows that the count is checked before the password; a
    // correct guess on the fourth try gives nothing away.
    const Reply guessed = call(signInPath, {{"email", user.email}, {"password", user.password}});
    EXPECT_EQ(guessed.status, 429);
    EXPECT_EQ(errorCode(guessed), QStringLiteral("over_request_rate_limit"));
    EXPECT_EQ(guessed.header("x-sb-error-code"), "over_request_rate_limit");
    // The client's fifth sign-in is still allowed for another address; its sixth is not, whatever the address.
    EXPECT_EQ(call(signInPath, {{"email", uniqueEmail("other")}, {"password", "guess"}}).status, 400);
    // The tally for the client is three guesses, the blocked fourth and one for another address,
    // which makes five. This sixth uses yet another new address, so the address budget cannot be
    // what refuses it.
    EXPECT_EQ(errorCode(call(signInPath, {{"email", uniqueEmail("other")}, {"password", "guess"}})),
              QStringLiteral("over_request_rate_limit"));

    // Sign-ups and recoveries have budgets of their own, one attempt per fresh address.
    struct Case
    {
        const char *kind;
        QString path;
        QJsonObject extra;
        int allowedStatus;
        // Differs by kind: a recovery over its budget is reported as a limit on mail, a sign-up as
        // a limit on requests.
        QString refusal;
    };
    const Case cases[] = {
        {"sign-up",
         QStringLiteral("/signup"),
         {{"password", "a-good-password"}},
         200,
         QStringLiteral("over_request_rate_limit")},
        {"recovery", QStringLiteral("/recover"), {}, 200, QStringLiteral("over_email_send_rate_limit")},
    };
    for (const Case &c : cases) {
        // Each attempt takes a new address, so the address budget of 3 is never reached and the
        // refusal after five can only come from the client's.
        const auto attempt = [&] {
            QJsonObject body = c.extra;
            body.insert("email", uniqueEmail("budget"));
            return call(c.path, body);
        };
        // The client's sign-in budget is already used up at this point, and sign-ups are used up
        // before the recoveries start. Five successes in each round therefore show that the
        // budgets are separate.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(attempt().status, c.allowedStatus) << c.kind << " attempt " << i + 1;
        const Reply refused = attempt();
        EXPECT_EQ(refused.status, 429) << c.kind;
        EXPECT_EQ(errorCode(refused), c.refusal) << c.kind;
    }
    // The shared stack's own budgets are untouched by all this.
    EXPECT_EQ(authCall(env, "POST", signInPath, {{"email", user.email}, {"password", user.password}}).status, 200);
}

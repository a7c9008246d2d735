// The server functions behind /functions/v1 against the running stack.
#include "common/jwt.h"
#include "outbox_reader.h"
#include "second_gateway.h"
#include "stack_client.h"
#include "typed_phone_numbers.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <iterator>
#include <string>

using namespace korvan::gateway;
using namespace korvan::gateway::testing;

namespace {

QString uniqueEmail(const char *prefix)
{
    return QString::fromUtf8(prefix) + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12) +
           QStringLiteral("@example.test");
}

} // namespace

// The cases follow a call from the outside in: a name that does not exist, no token, a token that
// fails its check, and the browser's preflight, which carries no token at all.
TEST(Functions, PlatformAnswersUnknownNamesMissingAndBadTokensAndPreflight)
{
    KORVAN_USE_STACK(env);
    const Reply unknown = callFunction(env, QStringLiteral("no_such_function"), {}, env.publishableKey);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.object(), (QJsonObject{{"code", "NOT_FOUND"}, {"message", "Requested function was not found"}}));
    EXPECT_EQ(unknown.header("sb-error-code"), "NOT_FOUND");

    const Reply missing =
        callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", "a@example.test"}}, {});
    EXPECT_EQ(missing.status, 401);
    EXPECT_EQ(missing.object(), (QJsonObject{{"code", 401}, {"message", "Missing authorization header"}}));

    // The expiry lies 120 seconds in the past. This token is later signed with the stack's real
    // secret, so its age is the only thing wrong with it. Epoch seconds are far below 2^53, so the
    // double holds them exactly.
    QJsonObject expired{{"role", "anon"}, {"exp", double(QDateTime::currentSecsSinceEpoch() - 120)}};
    // Three different failures: a well-formed token with a foreign signature, a rightly signed one
    // that has expired, and a string that is no JWT. They must get the same status and body, so
    // the answer does not tell which check failed.
    for (const QByteArray &token : {signJwt(QJsonObject{{"role", "anon"}}, "wrong secret"),
                                    signJwt(expired, env.jwtSecret), QByteArray("not-a-jwt")}) {
        const Reply invalid =
            callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", "a@example.test"}}, token);
        EXPECT_EQ(invalid.status, 401);
        EXPECT_EQ(invalid.object(), (QJsonObject{{"code", 401}, {"message", "Invalid JWT"}}));
    }

    // A browser sends its preflight without credentials, so this request has neither key nor
    // token. If the token check came before the OPTIONS answer, a web client could never get as
    // far as the real POST.
    const Reply preflight = send("OPTIONS", env.url + QStringLiteral("/functions/v1/reset_password"),
                                 {{"Origin", "http://localhost"}, {"Access-Control-Request-Method", "POST"}});
    EXPECT_EQ(preflight.status, 200);
    EXPECT_EQ(preflight.header("access-control-allow-origin"), "*");
    // The browser sends the Authorization header across origins only if the preflight names it, so
    // without this entry the signed-in calls would be blocked on the client's side.
    EXPECT_TRUE(preflight.header("access-control-allow-headers").contains("authorization"));
}

TEST(Functions, ResetPasswordAnswersAlikeAndMailsOnlyRealUsers)
{
    KORVAN_USE_STACK(env);
    const TestUser caller = StackClient(env).createUser(QStringLiteral("resetcaller"));
    const TestUser member = StackClient(env).createUser(QStringLiteral("resetmember"));
    const QString ghost = uniqueEmail("ghost");

    // The same caller asks once for an existing account and once for an address nobody has. Status
    // and raw body are then compared with each other rather than with a fixed text, so the wording
    // may change but must not differ between the two.
    const Reply known =
        callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", member.email}}, caller.accessToken);
    const Reply unknown =
        callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", ghost}}, caller.accessToken);
    EXPECT_EQ(known.status, 200);
    EXPECT_EQ(unknown.status, known.status);
    EXPECT_EQ(unknown.body, known.body);
    EXPECT_EQ(messageCountTo(env, ghost), 0);

    // The replies are alike by design, so only the outbox shows that the real member was served.
    const std::optional<OutboxMessage> mail = lastMessageTo(env, member.email);
    ASSERT_TRUE(mail.has_value());
    EXPECT_TRUE(mail->actionLink.contains(QStringLiteral("type=recovery")));
    // The reply is the redirect itself, not its target: the location points to the app's own
    // scheme and carries the new session in the fragment.
    const Reply followed = send("GET", mail->actionLink);
    ASSERT_EQ(followed.status, 303);
    EXPECT_TRUE(followed.header("location").startsWith("korvanapp://reset-password#access_token="));

    // A malformed address may be refused openly, unlike an unknown one, because its form says
    // nothing about who has an account.
    const Reply bad = callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", "not an address"}},
                                   caller.accessToken);
    EXPECT_EQ(bad.status, 400);
    EXPECT_FALSE(bad.object().value("error").toString().isEmpty());
}

TEST(Functions, ResetPasswordIsRateLimitedPerAddressAndPerCaller)
{
    KORVAN_USE_STACK(env);
    const TestUser caller = StackClient(env).createUser(QStringLiteral("resetlimit"));
    const TestUser member = StackClient(env).createUser(QStringLiteral("resetlimited"));
    // This request uses up the member's turn; the repeat straight after it must get 429 although
    // the caller and the address are both valid.
    EXPECT_EQ(
        callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", member.email}}, caller.accessToken)
            .status,
        200);
    const Reply again =
        callFunction(env, QStringLiteral("reset_password"), QJsonObject{{"email", member.email}}, caller.accessToken);
    EXPECT_EQ(again.status, 429);
    EXPECT_FALSE(again.object().value("error").toString().isEmpty());
    // The mail may reach the outbox after the reply has been sent, so the count is polled. It must
    // be 1 and not 2: the refused repeat sends nothing.
    EXPECT_TRUE(waitUntil([&] { return messageCountTo(env, member.email) == 1; }, kMailWritten));

    // One caller cannot spray links over many addresses either: the budget runs out whatever the address.
    int refused = 0;
    // A fresh address on each round keeps the per-address limit out of play, so a 429 here can
    // only come from the caller's own budget. The caller has made two calls already, which makes
    // 14 with these 12; a budget of 14 or more would leave nothing refused and fail the test.
    for (int i = 0; i < 12; ++i) {
        const Reply reply = callFunction(env, QStringLiteral("reset_password"),
                                         QJsonObject{{"email", uniqueEmail("spray")}}, caller.accessToken);
        refused += reply.status == 429 ? 1 : 0;
    }
    // Only the fact of a refusal is checked, not the round in which it comes, so the budget can be
    // tuned below that bound without touching the test.
    EXPECT_GT(refused, 0);
}

namespace {

// A company owned by the user, created the way onboarding does it.
QString createCompany(const StackClient &client, const TestUser &owner)
{
    const QJsonObject company{{"user_id", owner.id}, {"name", "Negozio di prova"}};
    // The `Prefer` header makes the insert answer with the stored row; without it the reply has no
    // body and the generated id could not be read. The owner's token is used, so the insert also
    // has to pass the rules that apply to a normal user.
    const Reply created =
        client.rest("POST", QStringLiteral("companies"), owner.accessToken,
                    QJsonDocument(company).toJson(QJsonDocument::Compact), {{"Prefer", "return=representation"}});
    // The inserted row comes back as an array of one. If the insert fails there is no such array,
    // and the chain of Qt accessors ends in an empty string instead of an error, so callers must
    // check the id for emptiness.
    return created.json().array().first().toObject().value("id").toString();
}

// A staff row made the way the platform's own tools would (service key): the account is linked as is.
QString addStaffMember(const StackClient &client, const QString &companyId, const TestUser &user, const char *role)
{
    const QJsonObject row{{"company_id", companyId},
                          {"user_id", user.id},
                          {"name", user.email},
                          {"email", user.email},
                          {"system_role", role}};
    const Reply created =
        client.rest("POST", QStringLiteral("staff_members"), client.env().serviceKey,
                    QJsonDocument(row).toJson(QJsonDocument::Compact), {{"Prefer", "return=representation"}});
    return created.json().array().first().toObject().value("id").toString();
}

// Reads with the service key rather than a user's token, so that an empty result means there is no
// such row and not that the reader may not see it. The two-argument `arg` fills both places in one
// pass, so a percent sign in the value is not taken for a marker.
QJsonArray staffRowsOf(const StackClient &client, const QString &column, const QString &value)
{
    return client.rest("GET", QStringLiteral("staff_members?%1=eq.%2").arg(column, value), client.env().serviceKey)
        .json()
        .array();
}

// The access token of the session that a followed link's redirect carries.
QByteArray tokenOfRedirect(const QByteArray &location)
{
    // 13 is the length of `access_token=`. From `...#access_token=abc&type=invite` the cut leaves
    // `abc&type=invite`, and the split at `&` leaves `abc`. The location must contain the marker:
    // otherwise indexOf gives -1 and the cut simply starts at byte 12.
    return location.mid(location.indexOf("access_token=") + 13).split('&').first();
}

// The user id (`sub`) of that session.
QString accountOfRedirect(const QByteArray &location)
{
    // A JWT is header.payload.signature, so part 1 is the payload, in the URL-safe Base64
    // alphabet. `value(1)` gives an empty array when there is no such part, and the function then
    // returns an empty string. The signature is not checked here; the token is only read.
    const QByteArray payload =
        QByteArray::fromBase64(tokenOfRedirect(location).split('.').value(1), QByteArray::Base64UrlEncoding);
    return QJsonDocument::fromJson(payload).object().value("sub").toString();
}

// The store is inserted with the owner's token, so `companyId` has to be a company that this user
// may add stores to. As with createCompany, a failed insert shows only as an empty id.
QString createStore(const StackClient &client, const TestUser &owner, const QString &companyId, const QString &name)
{
    const QJsonObject store{{"company_id", companyId}, {"name", name}, {"address", "Via Roma 1"}};
    const Reply created =
        client.rest("POST", QStringLiteral("stores"), owner.accessToken,
                    QJsonDocument(store).toJson(QJsonDocument::Compact), {{"Prefer", "return=representation"}});
    return created.json().array().first().toObject().value("id").toString();
}

// Calls the auth service directly, past the functions. Without a token the request carries only
// the publishable key, which is enough for a password sign-in; with one it acts for that session,
// as the change of password needs.
Reply authCall(const StackFacts &env, const QByteArray &method, const QString &path, const QJsonObject &body,
               const QByteArray &token = {})
{
    Headers headers{{"apikey", env.publishableKey}, {"Content-Type", "application/json"}};
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token});
    return send(method, env.url + QStringLiteral("/auth/v1") + path, headers,
                QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(Functions, InviteStaffStoresTheMemberAndMailsAnInvitation)
{
    KORVAN_USE_STACK(env);
    const StackClient client(env);
    const TestUser owner = client.createUser(QStringLiteral("owner"));
    const QString companyId = createCompany(client, owner);
    ASSERT_FALSE(companyId.isEmpty());
    const QString email = uniqueEmail("colleague");
    // The staff register sends the inviter's own user id for a new member; the function links the invitee.
    const QJsonObject member{{"company_id", companyId},  {"user_id", owner.id},     {"name", "Giulia Bianchi"},
                             {"email", email.toUpper()}, {"job_title", "Commessa"}, {"system_role", "user"},
                             {"is_active", true},        {"has_joined", false}};

    const Reply invited = callFunction(env, QStringLiteral("invite_staff"), member, owner.accessToken);
    ASSERT_EQ(invited.status, 200) << invited.body.constData();
    // `user_id` is the stored member's id; the invitee's account id is not given away.
    EXPECT_EQ(invited.object().keys(), (QStringList{"success", "user_id"}));
    // Despite its name this value is the key of the staff row, which is why the next request looks
    // it up as `id`.
    const QString memberId = invited.object().value("user_id").toString();
    const Reply stored = client.rest("GET", QStringLiteral("staff_members?id=eq.") + memberId, owner.accessToken);
    const QJsonObject row = stored.json().array().first().toObject();
    EXPECT_EQ(row.value("name").toString(), QStringLiteral("Giulia Bianchi"));
    // The invitation was sent with the address in capitals, while `email` is lower case. The match
    // shows that the address is normalised before it is stored, and the outbox lookup below relies
    // on the same form.
    EXPECT_EQ(row.value("email").toString(), email);
    EXPECT_EQ(row.value("company_id").toString(), companyId);
    // This alone would also hold for a row without an account; the comparison with the account in
    // the mailed link, further down, pins the value to the invitee.
    EXPECT_NE(row.value("user_id").toString(), owner.id);

    const std::optional<OutboxMessage> mail = lastMessageTo(env, email);
    ASSERT_TRUE(mail.has_value());
    const Reply followed = send("GET", mail->actionLink);
    ASSERT_EQ(followed.status, 303);
    const QByteArray location = followed.header("location");
    EXPECT_TRUE(location.startsWith("korvanapp://set-password#access_token=")) << location.constData();
    EXPECT_TRUE(location.endsWith("&type=invite"));
    // The link's session and the stored row must name the same account, or the invitee would sign
    // in as somebody who is not the member.
    EXPECT_EQ(accountOfRedirect(location), row.value("user_id").toString());

    // Others may not invite into the company; bare keys may not invite at all.
    const TestUser stranger = client.createUser(QStringLiteral("stranger"));
    // The stranger is signed in but has no company, hence 403. The publishable key in the next
    // call stands for no user at all, hence 401.
    EXPECT_EQ(callFunction(env, QStringLiteral("invite_staff"), member, stranger.accessToken).status, 403);
    EXPECT_EQ(callFunction(env, QStringLiteral("invite_staff"), member, env.publishableKey).status, 401);
    // The rest of the body stays valid and the caller is the owner, so the 400 can only be due to
    // the missing address.
    QJsonObject withoutEmail = member;
    withoutEmail.remove("email");
    const Reply refused = callFunction(env, QStringLiteral("invite_staff"), withoutEmail, owner.accessToken);
    EXPECT_EQ(refused.status, 400);
    EXPECT_FALSE(refused.object().value("error").toString().isEmpty());
}

// The whole road of an invitation: the mail's link opens a session of the invitee, who chooses a password,
// signs in with it and works in exactly the stores given, as the member the inviter created.
TEST(Functions, InviteeChoosesAPasswordSignsInAndWorksInTheStoresGiven)
{
    KORVAN_USE_STACK(env);
    const StackClient client(env);
    const TestUser owner = client.createUser(QStringLiteral("storesowner"));
    const QString companyId = createCompany(client, owner);
    const QStringList stores{createStore(client, owner, companyId, QStringLiteral("Centro")),
                             createStore(client, owner, companyId, QStringLiteral("Nord")),
                             createStore(client, owner, companyId, QStringLiteral("Sud"))};
    const TestUser stranger = client.createUser(QStringLiteral("storesstranger"));
    const QString foreignStore =
        createStore(client, stranger, createCompany(client, stranger), QStringLiteral("Altrove"));
    // The store ids must be real before they are used: an empty foreign id would turn the case of
    // another company's store into one of a malformed id, and the refusal would prove nothing.
    ASSERT_FALSE(stores.contains(QString()) || foreignStore.isEmpty());

    // A store of another company (or no store id at all) refuses the invitation before anything is written or sent.
    const QString email = uniqueEmail("storesinvitee");
    QJsonObject member{{"company_id", companyId}, {"user_id", owner.id}, {"name", "Paolo Verdi"}, {"email", email},
                       {"system_role", "user"},   {"is_active", true},   {"has_joined", false}};
    // Both lists begin with a valid store, so a check that looked at the first entry alone would
    // let them through.
    for (const QJsonArray &bad : {QJsonArray{stores[0], foreignStore}, QJsonArray{stores[0], "not-a-store"}}) {
        member.insert("store_ids", bad);
        const Reply refused = callFunction(env, QStringLiteral("invite_staff"), member, owner.accessToken);
        // Any error status will do here; what counts is that the call is refused with a message
        // and leaves nothing behind.
        EXPECT_GE(refused.status, 400);
        EXPECT_FALSE(refused.object().value("error").toString().isEmpty());
    }
    // The valid invitation below goes to the same address. A refused attempt that had already
    // mailed it or left a row would get in its way.
    EXPECT_EQ(messageCountTo(env, email), 0);
    EXPECT_TRUE(staffRowsOf(client, QStringLiteral("email"), email).isEmpty());

    // Two of the three stores, and not in the order they were made. Leaving out `Nord` lets the
    // later comparisons catch a member who is given too many stores as well as too few.
    member.insert("store_ids", QJsonArray{stores[2], stores[0]});
    const Reply invited = callFunction(env, QStringLiteral("invite_staff"), member, owner.accessToken);
    ASSERT_EQ(invited.status, 200) << invited.body.constData();
    const QString memberId = invited.object().value("user_id").toString();

    const std::optional<OutboxMessage> mail = lastMessageTo(env, email);
    ASSERT_TRUE(mail.has_value());
    const Reply followed = send("GET", mail->actionLink);
    ASSERT_EQ(followed.status, 303);
    const QByteArray location = followed.header("location");
    const QString password = QStringLiteral("una-password-nuova-42");
    // The token from the link is the invitee's only credential so far, as no password exists yet.
    // If this step fails, the sign-in below has nothing to test.
    ASSERT_EQ(
        authCall(env, "PUT", QStringLiteral("/user"), QJsonObject{{"password", password}}, tokenOfRedirect(location))
            .status,
        200);
    // No token is passed, so the sign-in rests on the address and the new password alone and not
    // on the session the link opened.
    const Reply signIn = authCall(env, "POST", QStringLiteral("/token?grant_type=password"),
                                  QJsonObject{{"email", email}, {"password", password}});
    ASSERT_EQ(signIn.status, 200) << signIn.body.constData();
    const QByteArray token = signIn.object().value("access_token").toString().toUtf8();
    const QString account = signIn.object().value("user").toObject().value("id").toString();
    EXPECT_EQ(account, accountOfRedirect(location));

    // Asked with the invitee's own token, not the service key: the row must exist and also be
    // visible to the member it belongs to.
    const QJsonArray own =
        client
            .rest("GET", QStringLiteral("staff_members?select=id,user_id,assigned_store_ids&user_id=eq.") + account,
                  token)
            .json()
            .array();
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own[0].toObject().value("id").toString(), memberId);
    // The JSON array becomes a string list by way of QVariant. Both lists are sorted before they
    // are compared because the order of the ids is not part of the promise.
    QStringList assigned = own[0].toObject().value("assigned_store_ids").toVariant().toStringList();
    assigned.sort();
    QStringList expected{stores[2], stores[0]};
    expected.sort();
    EXPECT_EQ(assigned, expected);
    // `stores(name)` embeds the linked store in each row, as in {"stores":{"name":"Centro"}}. The
    // invitee's token is used again, so a store they could not read would show up as an empty name
    // and break the comparison.
    const QJsonArray given =
        client
            .rest("GET",
                  QStringLiteral("staff_in_stores?select=stores(name)&order=store_id&staff_member_id=eq.") + memberId,
                  token)
            .json()
            .array();
    QStringList names;
    for (const QJsonValue &link : given)
        names.append(link.toObject().value("stores").toObject().value("name").toString());
    names.sort();
    EXPECT_EQ(names, (QStringList{"Centro", "Sud"}));
    // No staff row carries the inviter's account: the new member was never tied to it.
    EXPECT_EQ(staffRowsOf(client, QStringLiteral("user_id"), owner.id).size(), 0);
}

// The company and the right to invite are the caller's own, whatever the body says; an account that
// already belongs to another company is not taken over.
TEST(Functions, InviteStaffWorksOnlyInTheCallersOwnCompany)
{
    KORVAN_USE_STACK(env);
    const StackClient client(env);
    const TestUser ownerA = client.createUser(QStringLiteral("ownera"));
    const QString companyA = createCompany(client, ownerA);
    const TestUser clerkA = client.createUser(QStringLiteral("clerka"));
    const TestUser managerA = client.createUser(QStringLiteral("managera"));
    addStaffMember(client, companyA, clerkA, "user");
    addStaffMember(client, companyA, managerA, "manager");
    const TestUser ownerB = client.createUser(QStringLiteral("ownerb"));
    const QString companyB = createCompany(client, ownerB);
    ASSERT_FALSE(companyA.isEmpty());
    ASSERT_FALSE(companyB.isEmpty());

    // One invitation with its expected outcome. `caller` points to users declared above, which
    // outlive the table.
    struct Case
    {
        const char *what;
        const TestUser *caller;
        QString email;
        int status;
        QString storedIn; // the company the new member lands in, for a 200
    };
    // The body names company A in all five rows, so ownerB's success in company B shows that the
    // company comes from the caller. The last two rows differ in how the invitee is tied to A: the
    // clerk has a staff row there, while ownerA has none and only owns the company, so both ties
    // must be looked at.
    const Case cases[] = {
        {"a plain user may not invite", &clerkA, uniqueEmail("byclerk"), 403, {}},
        {"a manager invites into their company", &managerA, uniqueEmail("bymanager"), 200, companyA},
        {"the body's company is ignored", &ownerB, uniqueEmail("intob"), 200, companyB},
        {"a member of another company is refused", &ownerB, clerkA.email, 409, {}},
        {"the owner of another company is refused", &ownerB, ownerA.email, 409, {}},
    };
    for (const Case &c : cases) {
        const QJsonObject member{{"company_id", companyA}, {"name", "Nuovo"},   {"email", c.email},
                                 {"system_role", "user"},  {"is_active", true}, {"has_joined", false}};
        const Reply reply = callFunction(env, QStringLiteral("invite_staff"), member, c.caller->accessToken);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.constData();
        if (c.status != 200) {
            EXPECT_FALSE(reply.object().value("error").toString().isEmpty()) << c.what;
            continue;
        }
        const QJsonArray stored = staffRowsOf(client, QStringLiteral("id"), reply.object().value("user_id").toString());
        // Stops the test here if the row is missing, before the next line reads the first entry.
        ASSERT_EQ(stored.size(), 1) << c.what;
        EXPECT_EQ(stored.first().toObject().value("company_id").toString(), c.storedIn) << c.what;
    }
    // This body has no company at all, so the caller is the only source for it. The refusal must
    // also give its reason in Italian, "un'altra azienda" meaning another company.
    EXPECT_TRUE(callFunction(env, QStringLiteral("invite_staff"),
                             QJsonObject{{"email", clerkA.email}, {"system_role", "user"}}, ownerB.accessToken)
                    .object()
                    .value("error")
                    .toString()
                    .contains(QStringLiteral("un'altra azienda")));
    // The refused addresses keep exactly what they had.
    const QJsonArray clerkRows = staffRowsOf(client, QStringLiteral("user_id"), clerkA.id);
    // Still one row, and still in company A: the refused invitations neither moved the clerk nor
    // added a second membership.
    ASSERT_EQ(clerkRows.size(), 1);
    EXPECT_EQ(clerkRows.first().toObject().value("company_id").toString(), companyA);
    EXPECT_TRUE(staffRowsOf(client, QStringLiteral("user_id"), ownerA.id).isEmpty());
    // The one row is the invitee of the third case. ownerB owns the company without a staff row,
    // so any further row would come from an invitation that was refused.
    EXPECT_TRUE(staffRowsOf(client, QStringLiteral("company_id"), companyB).size() == 1);
}

TEST(Functions, InvitingTheSameMemberAgainReusesIt)
{
    KORVAN_USE_STACK(env);
    const StackClient client(env);
    const TestUser owner = client.createUser(QStringLiteral("reinviter"));
    const QString companyId = createCompany(client, owner);
    const QJsonObject member{{"company_id", companyId}, {"name", "Luca"},    {"email", uniqueEmail("again")},
                             {"system_role", "user"},   {"is_active", true}, {"has_joined", false}};
    const Reply first = callFunction(env, QStringLiteral("invite_staff"), member, owner.accessToken);
    ASSERT_EQ(first.status, 200);
    QJsonObject again = member;
    // The id from the first reply marks this as an invitation of an existing member rather than of
    // a new one.
    again.insert("id", first.object().value("user_id"));
    // Within the mail interval the address is refused; the member is not duplicated either way.
    const Reply second = callFunction(env, QStringLiteral("invite_staff"), again, owner.accessToken);
    // Which answer comes depends on whether the mail interval has passed, so both are accepted,
    // and the id is compared only where the reply carries one.
    EXPECT_TRUE(second.status == 200 || second.status == 429) << second.status;
    if (second.status == 200) {
        EXPECT_EQ(second.object().value("user_id"), first.object().value("user_id"));
    }
    const Reply members =
        client.rest("GET", QStringLiteral("staff_members?company_id=eq.") + companyId, owner.accessToken);
    // Holds after either answer. The owner has no staff row, so the single entry is the invitee.
    EXPECT_EQ(members.json().array().size(), 1);
}

TEST(Functions, SendEmailAndWhatsAppGoToTheOutbox)
{
    KORVAN_USE_STACK(env);
    const TestTenant shop = StackAdmin(env).createTenant(QStringLiteral("sender"));
    const QByteArray &token = shop.user.accessToken;
    const QString to = uniqueEmail("customer");
    const QJsonObject mail{
        {"to", to}, {"subject", "Il tuo ordine è arrivato"}, {"text", "Passa a ritirarlo."}, {"account", "ordini"}};
    const Reply sent = callFunction(env, QStringLiteral("send-email"), mail, token);
    ASSERT_EQ(sent.status, 200);
    EXPECT_TRUE(sent.object().value("success").toBool());
    EXPECT_EQ(sent.object().value("to").toString(), to);
    EXPECT_FALSE(sent.object().value("messageId").toString().isEmpty());
    const std::optional<OutboxMessage> stored = lastMessageTo(env, to);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->subject, QStringLiteral("Il tuo ordine è arrivato"));

    struct Case
    {
        const char *function;
        QJsonObject body;
        QByteArray token;
        int status;
    };
    // Apart from the first row, which sends a valid mail with a key instead of a user's token, the
    // caller is entitled to send and one field of the body is wrong.
    const Case cases[] = {
        {"send-email", mail, env.publishableKey, 401},
        {"send-email", QJsonObject{{"to", "not-an-address"}, {"subject", "x"}, {"text", "y"}}, token, 400},
        {"send-email", QJsonObject{{"to", to}, {"subject", ""}, {"text", "y"}}, token, 400},
        {"send-whatsapp", QJsonObject{{"phone", "12"}, {"message", "ciao"}}, token, 400},
        {"send-whatsapp", QJsonObject{{"phone", "333 1234567"}, {"message", ""}}, token, 400},
    };
    for (const Case &c : cases) {
        const Reply reply = callFunction(env, QString::fromUtf8(c.function), c.body, c.token);
        EXPECT_EQ(reply.status, c.status) << c.function;
        // The default of `true` makes a reply without a `success` flag fail too: the flag must be
        // there and be false.
        EXPECT_FALSE(reply.object().value("success").toBool(true)) << c.function;
        EXPECT_FALSE(reply.object().value("error").toString().isEmpty()) << c.function;
    }

    // The blanks are dropped and the Italian prefix 39 is put in front, so 333 123 4567 becomes
    // 393331234567. The reply and the outbox must both use that form.
    const Reply whatsapp = callFunction(
        env, QStringLiteral("send-whatsapp"),
        QJsonObject{{"phone", "333 123 4567"}, {"message", "Ordine pronto"}, {"linkPreview", false}}, token);
    ASSERT_EQ(whatsapp.status, 200);
    EXPECT_TRUE(whatsapp.object().value("exists").toBool());
    EXPECT_EQ(whatsapp.object().value("phone").toString(), QStringLiteral("393331234567"));
    EXPECT_EQ(lastMessageTo(env, QStringLiteral("393331234567"))->body, QStringLiteral("Ordine pronto"));
}

// The message goes to the number as the shop typed it: an Italian mobile without its country code (392 and 393
// among them, which begin like it) gets it, one with it keeps it, whatever the blanks and signs around it. The table
// holds more numbers than a caller may send in an hour, so its gateway lets one caller send them all.
TEST(Functions, WhatsAppGoesToTheNumberTypedInEveryForm)
{
    KORVAN_USE_STACK(env);
    // The limit equals the number of rows in the table, so even if each of them counts as a
    // message, none is refused for the budget.
    const QString everyForm = QString::number(std::size(korvan::phone::testing::kTypedPhoneNumbers));
    SecondGateway gateway(env, {{QStringLiteral("KORVAN_FUNCTIONS_MESSAGE_LIMIT"), everyForm}});
    ASSERT_TRUE(gateway.running());
    const TestTenant shop = StackAdmin(env).createTenant(QStringLiteral("typed-numbers"));
    int sent = 0;
    for (const korvan::phone::testing::TypedPhoneNumber &c : korvan::phone::testing::kTypedPhoneNumbers) {
        const QString typed = QString::fromUtf8(c.typed);
        const QString number = QString::fromUtf8(c.number);
        SCOPED_TRACE(c.typed);
        // The running number makes each text different. Several typed forms may lead to the same
        // number, and the outbox check below would otherwise be satisfied by the message of an
        // earlier row.
        const QString text = QStringLiteral("Ordine pronto %1").arg(++sent);
        const Reply reply = callFunction(*gateway.env(), QStringLiteral("send-whatsapp"),
                                         QJsonObject{{"phone", typed}, {"message", text}}, shop.user.accessToken);
        // An empty number in the table marks a form that must be refused; nothing further is
        // checked for it.
        if (number.isEmpty()) {
            EXPECT_EQ(reply.status, 400);
            continue;
        }
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(reply.object().value("phone").toString().toStdString(), c.number);
        EXPECT_EQ(reply.object().value("chatId").toString().toStdString(), std::string(c.number) + "@c.us");
        // The message was sent through the second gateway but is looked up through `env`: both
        // write to the same outbox.
        const std::optional<OutboxMessage> stored = lastMessageTo(env, number);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->body, text);
    }
}

// The database keeps text only up to a NUL: a mail or a WhatsApp message with one is refused whole rather than
// stored and sent cut, and a phone with one is no number.
TEST(Functions, AMessageWithANulIsRefusedRatherThanCut)
{
    KORVAN_USE_STACK(env);
    const TestTenant shop = StackAdmin(env).createTenant(QStringLiteral("nul"));
    // QString keeps its length apart from its characters, so the NUL and the words after it stay
    // in the value, and JSON can carry them to the gateway. The text before the NUL would be a
    // valid message by itself, which is what a silent cut would send.
    const QString withNul = QStringLiteral("Ordine pronto") + QChar(0) + QStringLiteral(" e il resto");
    for (const char *field : {"subject", "text", "html", "account"}) {
        // A new address on each round, so that the count of 0 speaks for this field alone.
        const QString to = uniqueEmail("nul");
        QJsonObject mail{{"to", to}, {"subject", "Ordine"}, {"text", "Passa a ritirarlo."}, {"account", "ordini"}};
        // Replaces the valid value for `subject`, `text` and `account`, and adds `html`, which the
        // base mail does not have. The other fields stay valid, so the 400 is due to the NUL.
        mail.insert(QString::fromUtf8(field), withNul);
        const Reply reply = callFunction(env, QStringLiteral("send-email"), mail, shop.user.accessToken);
        EXPECT_EQ(reply.status, 400) << field;
        EXPECT_FALSE(reply.object().value("success").toBool(true)) << field;
        EXPECT_FALSE(reply.object().value("error").toString().isEmpty()) << field;
        EXPECT_EQ(messageCountTo(env, to), 0) << field;
    }
    // A mobile of this run alone, so that the outbox holds nothing for it from before.
    const QString mobile = QStringLiteral("3%1").arg(QRandomGenerator::global()->bounded(100000000, 1000000000));
    // The random part has nine digits, from 100000000 to 999999999, so the mobile has ten. For
    // example 3471200356 would stand in the outbox as 393471200356, the form to count by.
    const QString number = QStringLiteral("39") + mobile;
    // The first message has the NUL in its text, the second in its phone. Cut at the NUL, that
    // phone would be the valid mobile again and the message would go out to `number`, which the
    // count after the loop would show.
    const QJsonObject messages[] = {
        QJsonObject{{"phone", mobile}, {"message", withNul}},
        QJsonObject{{"phone", mobile + QChar(0) + QStringLiteral("2")}, {"message", "Ciao"}}};
    for (const QJsonObject &message : messages) {
        const Reply reply = callFunction(env, QStringLiteral("send-whatsapp"), message, shop.user.accessToken);
        EXPECT_EQ(reply.status, 400) << reply.body.toStdString();
        EXPECT_FALSE(reply.object().value("success").toBool(true));
        EXPECT_FALSE(reply.object().value("error").toString().isEmpty());
    }
    EXPECT_EQ(messageCountTo(env, number), 0);
}

TEST(Functions, MessagesAreSentOnlyByWorkingMembersOfACompany)
{
    KORVAN_USE_STACK(env);
    const StackAdmin admin(env);
    // Signed in but tied to no company, unlike the leaver below, who has a staff row that is
    // switched off. The two reach the same refusal by different ways, so a check that only asked
    // for the existence of a row would let the leaver through.
    const TestUser stranger = admin.createSignedInUser(QStringLiteral("stranger"));
    const TestTenant shop = admin.createTenant(QStringLiteral("leaver"));
    // A deactivated staff member who owns no company no longer works for anyone.
    const TestUser leaver = admin.createSignedInUser(QStringLiteral("deactivated"));
    admin.insert(QStringLiteral("staff_members"), QJsonObject{{"company_id", shop.companyId},
                                                              {"user_id", leaver.id},
                                                              {"name", "Ex collega"},
                                                              {"is_active", false}});
    for (const TestUser *caller : {&stranger, &leaver}) {
        const QString to = uniqueEmail("relay");
        const Reply mail = callFunction(env, QStringLiteral("send-email"),
                                        QJsonObject{{"to", to}, {"subject", "x"}, {"text", "y"}}, caller->accessToken);
        EXPECT_EQ(mail.status, 403) << caller->email.toStdString();
        EXPECT_FALSE(mail.object().value("error").toString().isEmpty());
        // The status alone would not show a message that was queued before the refusal, so the
        // outbox is asked too.
        EXPECT_EQ(messageCountTo(env, to), 0);
        const Reply whatsapp =
            callFunction(env, QStringLiteral("send-whatsapp"),
                         QJsonObject{{"phone", "333 765 4321"}, {"message", "ciao"}}, caller->accessToken);
        EXPECT_EQ(whatsapp.status, 403);
        EXPECT_FALSE(whatsapp.object().value("success").toBool(true));
    }
}

TEST(Functions, MessagesPastTheCallersBudgetAnswer429AndStayOutOfTheOutbox)
{
    KORVAN_USE_STACK(env);
    // With a limit of 2, one mail and one WhatsApp message use up the budget together, and the
    // third call gets 429. If the two functions kept separate counts, that second mail would still
    // pass.
    SecondGateway gateway(env, {{QStringLiteral("KORVAN_FUNCTIONS_MESSAGE_LIMIT"), QStringLiteral("2")}});
    ASSERT_TRUE(gateway.running());
    const TestTenant shop = StackAdmin(env).createTenant(QStringLiteral("budget"));
    const TestTenant other = StackAdmin(env).createTenant(QStringLiteral("budget-other"));
    const QString to = uniqueEmail("budgeted");
    const QJsonObject mail{{"to", to}, {"subject", "Promemoria"}, {"text", "Ciao"}};
    EXPECT_EQ(callFunction(*gateway.env(), QStringLiteral("send-email"), mail, shop.user.accessToken).status, 200);
    EXPECT_EQ(callFunction(*gateway.env(), QStringLiteral("send-whatsapp"),
                           QJsonObject{{"phone", "333 111 2222"}, {"message", "Ciao"}}, shop.user.accessToken)
                  .status,
              200);
    const Reply refused = callFunction(*gateway.env(), QStringLiteral("send-email"), mail, shop.user.accessToken);
    EXPECT_EQ(refused.status, 429);
    EXPECT_FALSE(refused.object().value("success").toBool(true));
    EXPECT_FALSE(refused.object().value("error").toString().isEmpty());
    // Only the first mail is there. The count has to be taken before the last call, because the
    // other shop writes to the same address and would make it 2.
    EXPECT_EQ(messageCountTo(env, to), 1);
    // The budget is the caller's own: another shop is not held back by it.
    EXPECT_EQ(callFunction(*gateway.env(), QStringLiteral("send-email"), mail, other.user.accessToken).status, 200);
}

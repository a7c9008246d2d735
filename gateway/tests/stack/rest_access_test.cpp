// Who may do what through /rest/v1: the API key, the bearer token, the policies and hostile input.
#include "rest_test_support.h"

using namespace korvan::gateway::testing;

namespace {

using RestAccess = RestStackTest;

// Missing and unknown API keys get the same 401 and are told apart by message alone, so both the
// status and the text are asserted. The bearer token is tested separately, on requests made
// through the fixture's call().
TEST_F(RestAccess, KeysAndTokensAreCheckedLikeTheHostedEdge)
{
    const QString url = m_env->url + QStringLiteral("/rest/v1/rest_test_parents");
    const Reply noKey = send("GET", url);
    EXPECT_EQ(noKey.status, 401);
    EXPECT_EQ(noKey.object().value("message").toString(), QStringLiteral("No API key found in request"));
    const Reply badKey = send("GET", url, {{"apikey", "not-a-key"}});
    EXPECT_EQ(badKey.status, 401);
    EXPECT_EQ(badKey.object().value("message").toString(), QStringLiteral("Invalid API key"));
    // The key is accepted as a query parameter too, with no apikey header on the request.
    EXPECT_EQ(send("GET", url + QStringLiteral("?apikey=") + QString::fromUtf8(m_env->publishableKey)).status, 200);

    // An exp one hour in the past, so small clock differences between the test and the gateway
    // cannot make the token valid.
    const double past = double(QDateTime::currentSecsSinceEpoch() - 3600);
    const QByteArray expired =
        signedToken(*m_env, QJsonObject{{"sub", m_user.id}, {"role", "authenticated"}, {"exp", past}});
    // Only the last three characters change. They belong to the signature, the final part of a
    // JWT, so the header and claims stay intact and the signature check alone has to reject it.
    QByteArray forged = m_user.token;
    forged.chop(3);
    forged += "AAA";
    // The claims ask for service_role, but the signing secret is a different one: a gateway that
    // read the role before verifying the signature would grant it.
    const QByteArray foreign =
        korvan::gateway::signJwt(QJsonObject{{"sub", m_user.id}, {"role", "service_role"}}, "another secret");
    for (const QByteArray &token : {expired, forged, foreign}) {
        const Reply reply = call("GET", QStringLiteral("rest_test_parents"), {}, {}, token);
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.object().value("code").toString(), QStringLiteral("PGRST301"));
        EXPECT_TRUE(reply.header("WWW-Authenticate").startsWith("Bearer error=\"invalid_token\""));
    }
    // The three bad tokens share status and code; expiry is also checked for its own message.
    const Reply expiredReply = call("GET", QStringLiteral("rest_test_parents"), {}, {}, expired);
    EXPECT_EQ(expiredReply.object().value("message").toString(), QStringLiteral("JWT expired"));

    // Reads choose their schema with Accept-Profile and writes with Content-Profile, so each
    // header needs its own check.
    const Reply otherSchema = call("GET", QStringLiteral("rest_test_parents"), {}, {{"Accept-Profile", "auth"}});
    EXPECT_EQ(otherSchema.status, 406);
    EXPECT_EQ(otherSchema.object().value("code").toString(), QStringLiteral("PGRST106"));
    const Reply writeOtherSchema =
        call("POST", QStringLiteral("rest_test_parents"), R"({"name":"x"})", {{"Content-Profile", "storage"}});
    EXPECT_EQ(writeOtherSchema.status, 406);
}

TEST_F(RestAccess, PoliciesKeepUsersApart)
{
    addParents(QJsonArray{QJsonObject{{"name", "mine"}}, QJsonObject{{"name", "public-mine"}}});
    const RestUser other = makeRestUser(*m_env);
    addParents(QJsonArray{QJsonObject{{"name", "theirs"}}}, other.token);

    // Exact lists, so one leaked row fails the test. The second user does not get public-mine
    // either: that row is open to anonymous callers, not to other signed-in users.
    EXPECT_EQ(names(call("GET", QStringLiteral("rest_test_parents?order=name")).json().array()),
              joined({"mine", "public-mine"}));
    EXPECT_EQ(names(call("GET", QStringLiteral("rest_test_parents"), {}, {}, other.token).json().array()),
              joined({"theirs"}));

    // Anonymous callers see only what a policy opens to them, and cannot write.
    const Reply anonymous = m_client->rest("GET", QStringLiteral("rest_test_parents?name=like.*mine"));
    // Looks for the name instead of comparing the whole list, so other rows ending in "mine" that
    // are open to anonymous callers do not matter.
    EXPECT_TRUE(names(anonymous.json().array()).find("public-mine") != std::string::npos);
    EXPECT_EQ(names(anonymous.json().array()).find("|mine"), std::string::npos);
    EXPECT_EQ(m_client->rest("GET", QStringLiteral("rest_test_parents?name=eq.mine")).json().array().size(), 0);
    // The same 42501, insufficient privilege, is a 401 for a caller without a token and a 403 for
    // the signed-in user below.
    const Reply anonymousInsert = m_client->rest("POST", QStringLiteral("rest_test_children"), {}, R"({"label":"x"})");
    EXPECT_EQ(anonymousInsert.status, 401);
    EXPECT_EQ(anonymousInsert.object().value("code").toString(), QStringLiteral("42501"));

    // Another user's rows are out of reach of every write, and zero matches is not an error.
    const Reply hostilePatch = call("PATCH", QStringLiteral("rest_test_parents?name=eq.theirs"), R"({"rank":1})",
                                    {{"Prefer", "return=representation"}});
    EXPECT_EQ(hostilePatch.status, 200);
    EXPECT_EQ(hostilePatch.json().array().size(), 0);
    // The 204 comes back although no row matched, so the status proves nothing about the row; the
    // final read of the second user's rows does.
    EXPECT_EQ(call("DELETE", QStringLiteral("rest_test_parents?name=eq.theirs")).status, 204);
    const Reply forgedOwner = call("POST", QStringLiteral("rest_test_parents"),
                                   compact(QJsonObject{{"name", "planted"}, {"owner_id", other.id}}));
    EXPECT_EQ(forgedOwner.status, 403);
    EXPECT_EQ(forgedOwner.object().value("code").toString(), QStringLiteral("42501"));
    // Still exactly one row: theirs survived the delete, and planted was not stored under the
    // second user's id.
    EXPECT_EQ(names(call("GET", QStringLiteral("rest_test_parents"), {}, {}, other.token).json().array()),
              joined({"theirs"}));
}

TEST_F(RestAccess, InjectionAttemptsChangeNothing)
{
    addParents(QJsonArray{QJsonObject{{"name", "keep"}}});
    struct Case
    {
        QByteArray method;
        QString path;
        int status;
    };
    // The quote and the closing parenthesis are what matter: one would end an SQL literal, the
    // other ends a list in the filter syntax.
    const QString drop = enc(QStringLiteral("x'); drop table public.rest_test_parents; --"));
    // After eq. the whole text is one value, hence 200 with no match. Inside in.( ) or or=( ) its
    // parenthesis closes the list early and the rest is a 400, unless %22 quotes make it a plain
    // value again. The JSON key follows the same pattern: 400 bare, 200 quoted.
    const Case cases[] = {
        {"GET", "rest_test_parents?name=eq." + drop, 200},
        {"GET", "rest_test_parents?name=in.(" + drop + ")", 400},
        {"GET", "rest_test_parents?name=in.(%22" + drop + "%22,keep)", 200},
        {"GET", "rest_test_parents?or=(name.eq." + drop + ",rank.is.null)", 400},
        {"GET", "rest_test_parents?or=(name.eq.%22" + drop + "%22,rank.is.null)", 200},
        {"GET", "rest_test_parents?select=" + enc(QStringLiteral("name\";drop table x;--")), 400},
        {"GET", "rest_test_parents?select=name::" + enc(QStringLiteral("text); drop table x; --")), 400},
        {"GET", "rest_test_parents?" + enc(QStringLiteral("name\" or 1=1 --")) + "=eq.x", 400},
        {"GET", "rest_test_parents?order=" + enc(QStringLiteral("name;drop table x")), 400},
        {"GET", enc(QStringLiteral("rest_test_parents\";drop table x;--")), 404},
        {"GET", "rest_test_parents?info->>" + enc(QStringLiteral("k'||pg_sleep(1)||'")) + "=eq.x", 400},
        {"GET", "rest_test_parents?info->>" + enc(QStringLiteral("\"k'||pg_sleep(1)||'\"")) + "=eq.x", 200},
        {"PATCH", "rest_test_parents?name=eq." + drop, 204},
    };
    for (const Case &c : cases) {
        const Reply reply = call(c.method, c.path, c.method == "PATCH" ? R"({"rank":1})" : QByteArray());
        EXPECT_EQ(reply.status, c.status) << c.path.toStdString() << " " << reply.body.toStdString();
    }
    // The PATCH case would have set rank to 1 had its filter been widened, so a null rank, the
    // single row and a readable table together show that nothing took effect.
    const Reply after = call("GET", QStringLiteral("rest_test_parents?select=name,rank"));
    EXPECT_EQ(after.json().array(), (QJsonArray{QJsonObject{{"name", "keep"}, {"rank", QJsonValue::Null}}}));
}

} // namespace

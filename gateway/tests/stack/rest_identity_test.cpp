// A request's identity lives only as long as its own batch: on a gateway with one serving thread and one
// database connection every request shares that connection, so a role, claim or half-done write left behind
// by one request would show in the next.
#include "rest_test_support.h"
#include "second_gateway.h"

using namespace korvan::gateway::testing;

namespace {

using RestIdentity = RestStackTest;

TEST_F(RestIdentity, OneConnectionKeepsEachRequestToItsOwnIdentity)
{
    const SecondGateway single(*m_env, {{QStringLiteral("KORVAN_GATEWAY_THREADS"), QStringLiteral("1")},
                                        {QStringLiteral("KORVAN_GATEWAY_POOL_SIZE"), QStringLiteral("1")},
                                        {QStringLiteral("KORVAN_GATEWAY_POOL_RESERVE"), QStringLiteral("0")}});
    ASSERT_TRUE(single.running());
    const StackClient client(*single.env());
    const RestUser other = makeRestUser(*m_env);
    const QString tag = m_user.id.left(8);
    const QString mine = QStringLiteral("public-mine-") + tag;
    const QString theirs = QStringLiteral("theirs-") + tag;
    const auto add = [&](const QString &name, const QByteArray &token) {
        const Reply reply =
            client.rest("POST", QStringLiteral("rest_test_parents"), token, compact(QJsonObject{{"name", name}}));
        ASSERT_EQ(reply.status, 201) << reply.body.toStdString();
    };
    add(mine, m_user.token);
    add(theirs, other.token);

    const QString query = QStringLiteral("rest_test_parents?name=like.*") + tag + QStringLiteral("&order=name");
    struct Turn
    {
        QByteArray token;
        std::string sees;
    };
    const std::vector<Turn> turns{{m_user.token, mine.toStdString()}, {other.token, theirs.toStdString()},
                                  {{}, mine.toStdString()},           {other.token, theirs.toStdString()},
                                  {m_user.token, mine.toStdString()}, {{}, mine.toStdString()}};
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < turns.size(); ++i) {
            const Reply reply = client.rest("GET", query, turns[i].token);
            ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
            EXPECT_EQ(names(reply.json().array()), turns[i].sees) << "round " << round << ", turn " << i;
        }
    }
    // A caller's time zone is theirs alone.
    const QString stamped = query + QStringLiteral("&select=created_at");
    const auto stamp = [&](const Headers &extra) {
        return client.rest("GET", stamped, m_user.token, {}, extra)
            .json()
            .array()
            .at(0)
            .toObject()
            .value("created_at")
            .toString();
    };
    EXPECT_TRUE(stamp({{"Prefer", "timezone=Asia/Tokyo"}}).endsWith(QStringLiteral("+09:00")));
    EXPECT_FALSE(stamp({}).endsWith(QStringLiteral("+09:00"))) << stamp({}).toStdString();

    // An anonymous write after a user's is refused as anonymous, not run under the user left behind.
    EXPECT_EQ(
        client.rest("POST", QStringLiteral("rest_test_parents"), {}, compact(QJsonObject{{"name", "public-x"}})).status,
        401);

    // A failing write after reads is not refused as read-only, takes its whole batch with it and leaves the
    // connection clean for the next caller.
    const Reply failed =
        client.rest("POST", QStringLiteral("rest_test_parents"), m_user.token,
                    compact(QJsonArray{QJsonObject{{"name", "first-" + tag}}, QJsonObject{{"name", mine}}}),
                    {{"Prefer", "return=representation"}});
    EXPECT_EQ(failed.status, 409) << failed.body.toStdString();
    EXPECT_EQ(names(client.rest("GET", query, m_user.token).json().array()), mine.toStdString());
    EXPECT_EQ(names(client.rest("GET", query, other.token).json().array()), theirs.toStdString());
    EXPECT_EQ(names(client.rest("GET", query).json().array()), mine.toStdString());
}

} // namespace

// Functions through /rest/v1/rpc: arguments, result kinds, GET for stable functions and raised errors.
#include "rest_test_support.h"

using namespace korvan::gateway::testing;

namespace {

using RestRpc = RestStackTest;

// Calls functions of different return types and checks the JSON form of each. The steps share the
// two rows written first and depend on their order: the rename call changes "a" to "renamed", and
// the later calls expect that name.
TEST_F(RestRpc, ResultKindsHaveTheirShapes)
{
    const QJsonArray parents =
        addParents(QJsonArray{QJsonObject{{"name", "a"}, {"rank", 1}}, QJsonObject{{"name", "b"}, {"rank", 5}}});
    const qint64 firstId = parents[0].toObject().value("id").toInteger();

    // A scalar result is the bare JSON value, with no object or array around it.
    const Reply scalar = call("POST", QStringLiteral("rpc/rest_test_add"), R"({"a":2,"b":3})");
    EXPECT_EQ(scalar.status, 200);
    EXPECT_EQ(scalar.body, QByteArray("5"));

    const Reply echoed = call("POST", QStringLiteral("rpc/rest_test_echo"), R"({"payload":{"x":[1,"two"]}})");
    EXPECT_EQ(echoed.object(), (QJsonObject{{"x", QJsonArray{1, "two"}}}));

    // A function that returns one row answers with an object instead of a list, and select still
    // chooses its columns.
    const Reply composite = call("POST", QStringLiteral("rpc/rest_test_rename?select=name,rank"),
                                 QStringLiteral(R"({"parent_id":%1,"new_name":"renamed"})").arg(firstId).toUtf8());
    EXPECT_EQ(composite.status, 200) << composite.body.toStdString();
    EXPECT_EQ(composite.object(), (QJsonObject{{"name", "renamed"}, {"rank", 1}}));

    const Reply rows = call("POST", QStringLiteral("rpc/rest_test_ranked?select=name&order=name.desc"),
                            R"({"min_rank":0})", {{"Prefer", "count=exact"}});
    EXPECT_EQ(rows.status, 200);
    EXPECT_EQ(names(rows.json().array()), joined({"renamed", "b"}));
    EXPECT_EQ(rows.header("Content-Range"), QByteArray("0-1/2"));

    // In a GET, min_rank is taken as the function's argument and not as a filter. With 2 only b,
    // of rank 5, remains. It has no children, so kids is an empty list and not null.
    const Reply filtered = call(
        "GET",
        QStringLiteral(
            "rpc/rest_test_ranked?min_rank=2&select=name,kids:rest_test_children!rest_test_children_parent_fkey(label)"));
    EXPECT_EQ(filtered.status, 200) << filtered.body.toStdString();
    EXPECT_EQ(filtered.json().array(), (QJsonArray{QJsonObject{{"name", "b"}, {"kids", QJsonArray{}}}}));

    // No argument is sent, so the default of min_rank applies, and it lets both ranks, 1 and 5,
    // through.
    const Reply defaults = call("HEAD", QStringLiteral("rpc/rest_test_ranked"), {}, {{"Prefer", "count=exact"}});
    EXPECT_EQ(defaults.status, 200);
    EXPECT_EQ(defaults.header("Content-Range"), QByteArray("0-1/2"));

    // Nothing is returned, so the status is 204, and the call needs no JSON body.
    const Reply empty = call("POST", QStringLiteral("rpc/rest_test_touch"), {});
    EXPECT_EQ(empty.status, 204);
    EXPECT_TRUE(empty.body.isEmpty());

    // Arguments in the URL are text and must be converted to numbers: 40 and 2 add up to 42.
    const Reply viaGet = call("GET", QStringLiteral("rpc/rest_test_add?a=40&b=2"));
    EXPECT_EQ(viaGet.body, QByteArray("42"));
}

TEST_F(RestRpc, ErrorsCarryTheirStatusAndText)
{
    // Arguments are matched by name, so a and c find no function and give 404, just like an
    // unknown name. The GET on rest_test_rename is refused because it would write in a read-only
    // transaction. A raised PT409 carries its HTTP status in its last three digits.
    expectErrors({
        {"POST", "rpc/rest_test_fail", R"({"message":"not today"})", 400, "P0001", "not today"},
        {"POST", "rpc/rest_test_conflict", "{}", 409, "PT409", "already taken"},
        {"POST", "rpc/rest_test_missing", "{}", 404, "PGRST202", {}},
        {"POST", "rpc/rest_test_add", R"({"a":1,"c":2})", 404, "PGRST202", {}},
        {"GET", "rpc/rest_test_rename?parent_id=1&new_name=x", {}, 405, "25006", {}},
        {"POST", "rpc/rest_test_add", R"({"a":"x","b":1})", 400, "22P02", {}},
    });
    // expectErrors only checks that details and hint exist, so their text needs a call of its own.
    const Reply conflict = call("POST", QStringLiteral("rpc/rest_test_conflict"), "{}");
    EXPECT_EQ(conflict.object().value("details").toString(), QStringLiteral("the name is in use"));
    EXPECT_EQ(conflict.object().value("hint").toString(), QStringLiteral("pick another"));
}

} // namespace

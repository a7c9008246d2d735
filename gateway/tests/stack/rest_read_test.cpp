// Reads through /rest/v1: filters, logic trees, order, paging, counting and the single-object media type.
#include "rest_test_support.h"

using namespace korvan::gateway::testing;

namespace {

// Drives read requests against a running gateway and compares status, headers and JSON with
// expected values. SetUp inserts five parents for the test's own user, and the tests only read
// them, so each expected list can be worked out from those rows. Most tests walk a table of cases
// through one loop. namesFor reduces an answer to its names joined by "|", in the order received,
// and the other tests use call directly because they check headers, error codes or whole objects.
class RestRead : public RestStackTest
{
protected:
    void SetUp() override
    {
        RestStackTest::SetUp();
        // A skip raised in the base SetUp returns from that function only. Without this check
        // addParents would go on to use an m_client that was never filled.
        if (IsSkipped())
            return;
        // The rows are picked for their edges: beta has a null rank, "d,e.f" holds the comma and
        // dot of the filter grammar, quote"d needs an escaped quote inside a list, and only gamma
        // sends tags and info. Changing a row changes the expected lists of several tests.
        addParents(QJsonArray{
            QJsonObject{{"name", "alpha"}, {"rank", 1}},
            QJsonObject{{"name", "beta"}, {"rank", QJsonValue::Null}},
            QJsonObject{{"name", "gamma"},
                        {"rank", 3},
                        {"tags", QJsonArray{"x", "y"}},
                        {"info", QJsonObject{{"k", "v"}, {"n", 2}}}},
            QJsonObject{{"name", "d,e.f"}, {"rank", 2}},
            QJsonObject{{"name", "quote\"d"}, {"rank", 5}},
        });
    }

    // The status check does not stop the test: an error answer fails here and then yields an empty
    // string. A case that expects no rows therefore still cannot pass on an error.
    std::string namesFor(const QString &query) const
    {
        const Reply reply = call("GET", QStringLiteral("rest_test_parents?select=name&") + query);
        EXPECT_EQ(reply.status, 200) << query.toStdString() << ": " << reply.body.toStdString();
        return names(reply.json().array());
    }
};

TEST_F(RestRead, FiltersSelectTheRowsOfEveryOperator)
{
    struct Case
    {
        QString query;
        QStringList expected;
    };
    // The value is encoded because the plus sign of the time zone offset could otherwise be read
    // as a space.
    const QString future = enc(QStringLiteral("2999-01-01T00:00:00+00:00"));
    // Expected names stand in name order, since the loop adds order=name. Null follows SQL: beta
    // fails rank=gt.1 but passes isdistinct.1. Rows without tags hold an empty array, which is
    // contained in {x,y,z}, so rank=gt.2 is there to leave gamma and quote"d. In the nested or,
    // quote"d fails name.not.like.q*, which makes the negated and true, while beta's null rank
    // leaves it null and the row out.
    const Case cases[] = {
        {"name=eq.alpha", {"alpha"}},
        {"name=neq.alpha&rank=not.is.null", {"d,e.f", "gamma", "quote\"d"}},
        {"rank=gt.1", {"d,e.f", "gamma", "quote\"d"}},
        {"rank=gte.1&rank=lte.2", {"alpha", "d,e.f"}},
        {"rank=lt.2", {"alpha"}},
        {"name=like.*am*", {"gamma"}},
        {"name=ilike.ALP*", {"alpha"}},
        {"name=match.^[ab]", {"alpha", "beta"}},
        {"name=imatch.^G", {"gamma"}},
        {"rank=is.null", {"beta"}},
        {"rank=isdistinct.1", {"beta", "d,e.f", "gamma", "quote\"d"}},
        {"name=in.(" + enc(QStringLiteral("\"d,e.f\",\"quote\\\"d\",alpha")) + ")", {"alpha", "d,e.f", "quote\"d"}},
        {"name=in.()", {}},
        {"rank=not.in.(1,3)", {"d,e.f", "quote\"d"}},
        {"tags=cs.{x}", {"gamma"}},
        {"tags=ov.{y,q}", {"gamma"}},
        {"tags=cd.{x,y,z}&rank=gt.2", {"gamma", "quote\"d"}},
        {"name=like(any).{al*,be*}", {"alpha", "beta"}},
        {"info->>k=eq.v", {"gamma"}},
        {"name=eq." + enc(QStringLiteral("d,e.f")), {"d,e.f"}},
        {"created_at=lt." + future, {"alpha", "beta", "d,e.f", "gamma", "quote\"d"}},
        {"or=(name.eq." + enc(QStringLiteral("\"d,e.f\"")) + ",and(rank.gt.2,rank.lt.4))", {"d,e.f", "gamma"}},
        {"or=(rank.is.null,name.eq.alpha)", {"alpha", "beta"}},
        {"not.or=(rank.is.null,name.eq.alpha)", {"d,e.f", "gamma", "quote\"d"}},
        {"or=(name.eq.alpha,not.and(rank.gte.2,name.not.like.q*))", {"alpha", "quote\"d"}},
        {"name=eq.nobody", {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(namesFor(c.query + QStringLiteral("&order=name")), joined(c.expected)) << c.query.toStdString();
    }
}

TEST_F(RestRead, OrderHonoursDirectionAndNullPlacement)
{
    struct Case
    {
        QString order;
        QStringList expected;
    };
    // Nulls count as larger than any value unless the order says otherwise, so beta comes last for
    // rank and first for rank.desc. Where rows tie, as the four empty tags do, a second key on
    // name fixes their order.
    const Case cases[] = {
        {"rank", {"alpha", "d,e.f", "gamma", "quote\"d", "beta"}},
        {"rank.desc", {"beta", "quote\"d", "gamma", "d,e.f", "alpha"}},
        {"rank.desc.nullslast", {"quote\"d", "gamma", "d,e.f", "alpha", "beta"}},
        {"rank.asc.nullsfirst", {"beta", "alpha", "d,e.f", "gamma", "quote\"d"}},
        {"tags.desc,name", {"gamma", "alpha", "beta", "d,e.f", "quote\"d"}},
        {"info->>k.desc.nullslast,name.desc", {"gamma", "quote\"d", "d,e.f", "beta", "alpha"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(namesFor(QStringLiteral("order=") + c.order), joined(c.expected)) << c.order.toStdString();
}

TEST_F(RestRead, SelectShapesColumnsWithAliasesCastsAndJsonPaths)
{
    // The spaces around the alias and the cast belong to the case: they must be ignored. The cast
    // turns rank 3 into the string "3", ->> names its text column after the last key, and -> keeps
    // n a JSON number.
    const Reply reply = call(
        "GET", QStringLiteral("rest_test_parents?select= label:name , rank::text,info->>k,n:info->n&name=eq.gamma"));
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(reply.json().array(), (QJsonArray{QJsonObject{{"label", "gamma"}, {"rank", "3"}, {"k", "v"}, {"n", 2}}}));
}

TEST_F(RestRead, PagingCountingAndContentRange)
{
    struct Case
    {
        QString query;
        Headers headers;
        int status;
        QByteArray range;
        int rows;
    };
    const Headers exact{{"Prefer", "count=exact"}};
    // Content-Range counts from zero and includes both ends, so limit=2&offset=1 gives 1-2. The
    // total is "*" unless count=exact asks for it, and 206 needs a known total larger than the
    // page. offset=10 is past the five counted rows and gives 416, as a negative limit does even
    // without a count. Rows of -1 mark the cases that end in an error.
    const Case cases[] = {
        {"order=name&limit=2", {}, 200, "0-1/*", 2},
        {"order=name&limit=2&offset=1", exact, 206, "1-2/5", 2},
        {"order=name", {{"Range", "0-1"}}, 200, "0-1/*", 2},
        {"order=name", {{"Range", "3-"}}, 200, "3-4/*", 2},
        {"order=name", exact, 200, "0-4/5", 5},
        {"name=eq.nobody", exact, 200, "*/0", 0},
        {"name=eq.nobody", {}, 200, "*/*", 0},
        {"offset=10", exact, 416, {}, -1},
        {"limit=-1", {}, 416, {}, -1},
    };
    for (const Case &c : cases) {
        const Reply reply = call("GET", QStringLiteral("rest_test_parents?") + c.query, {}, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.query.toStdString() << reply.body.toStdString();
        if (c.rows < 0) {
            EXPECT_EQ(reply.object().value("code").toString(), QStringLiteral("PGRST103"));
            continue;
        }
        EXPECT_EQ(reply.header("Content-Range"), c.range) << c.query.toStdString();
        EXPECT_EQ(reply.json().array().size(), c.rows) << c.query.toStdString();
    }

    // Ranks 2, 3 and 5 match, so the header reads 0-2/3 although a HEAD answer has no body.
    const Reply head = call("HEAD", QStringLiteral("rest_test_parents?rank=gt.1"), {}, exact);
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());
    EXPECT_EQ(head.header("Content-Range"), QByteArray("0-2/3"));
}

TEST_F(RestRead, SingleObjectNeedsExactlyOneRow)
{
    const Headers object{{"Accept", "application/vnd.pgrst.object+json"}};
    const Reply one = call("GET", QStringLiteral("rest_test_parents?select=name&name=eq.alpha"), {}, object);
    EXPECT_EQ(one.status, 200);
    EXPECT_EQ(one.object(), (QJsonObject{{"name", "alpha"}}));
    // Only the start is compared, which leaves room for a parameter such as a charset.
    EXPECT_TRUE(one.header("Content-Type").startsWith("application/vnd.pgrst.object+json"));

    const Reply none = call("GET", QStringLiteral("rest_test_parents?name=eq.nobody"), {}, object);
    EXPECT_EQ(none.status, 406);
    EXPECT_EQ(none.object().value("code").toString(), QStringLiteral("PGRST116"));
    EXPECT_EQ(none.object().value("details").toString(), QStringLiteral("The result contains 0 rows"));

    // The same three rows would be a normal list without the Accept header; here their number is
    // reported in details.
    const Reply many = call("GET", QStringLiteral("rest_test_parents?rank=gt.1"), {}, object);
    EXPECT_EQ(many.status, 406);
    EXPECT_EQ(many.object().value("details").toString(), QStringLiteral("The result contains 3 rows"));
}

TEST_F(RestRead, QueryGrammarFaultsAreParseErrors)
{
    // In turn: an unknown operator, no operator at all, an unknown direction, two parentheses left
    // open, and a word that "is" does not accept.
    const QString cases[] = {
        "rest_test_parents?name=eqq.alpha", "rest_test_parents?name=alpha",    "rest_test_parents?order=rank.sideways",
        "rest_test_parents?select=name,(",  "rest_test_parents?or=(name.eq.a", "rest_test_parents?rank=is.maybe",
    };
    for (const QString &path : cases) {
        const Reply reply = call("GET", path);
        EXPECT_EQ(reply.status, 400) << path.toStdString();
        EXPECT_EQ(reply.object().value("code").toString(), QStringLiteral("PGRST100")) << path.toStdString();
    }
}

// The message quotes the request as written: a "%1" in a name is the caller's text, not a place to fill.
TEST_F(RestRead, AParseErrorQuotesTheRequestAsWritten)
{
    // In the URL %25 stands for a percent sign, so na%251me arrives as na%1me. The sign is the
    // third character, hence column 3.
    const std::pair<QString, QString> cases[] = {
        {"rest_test_parents?select=na%251me",
         R"json("failed to parse select parameter (na%1me)" (line 1, column 3))json"},
        {"rest_test_parents?na%251me=eq.a", R"json("failed to parse filter (na%1me)" (line 1, column 3))json"},
    };
    for (const auto &[path, message] : cases) {
        const Reply reply = call("GET", path);
        EXPECT_EQ(reply.status, 400) << path.toStdString();
        EXPECT_EQ(reply.object().value("message").toString().toStdString(), message.toStdString())
            << path.toStdString();
    }
}

} // namespace

// The cap on the rows of one read's answer, as a hosted project has it: a read gets at most that many rows
// without an error, Content-Range tells which, and offset or Range read on past them.
#include "rest_test_support.h"
#include "second_gateway.h"

using namespace korvan::gateway::testing;

namespace {

// Checks how a row cap set through KORVAN_REST_MAX_ROWS shapes answers. SetUp writes five parents
// through the stack's usual gateway, then each test starts one or two further gateways with a cap
// of their own and reads the same rows through them with the same user's token. Tables of cases
// cover limit, offset, Range and function reads, and the last two tests show what stays whole:
// embedded lists, written rows and reads with the cap at 0.
class RestRowCap : public RestStackTest
{
protected:
    void SetUp() override
    {
        RestStackTest::SetUp();
        if (IsSkipped())
            return;
        QJsonArray rows;
        // Five rows are two more than the cap of 3, so a capped read is cut and one further read
        // from offset 3 finishes the set. The equal rank of 1 lets rest_test_ranked return them
        // all without an argument.
        for (const char *name : {"a", "b", "c", "d", "e"})
            rows.append(QJsonObject{{"name", name}, {"rank", 1}});
        m_parents = addParents(rows);
    }

    // The rows as stored, in the order sent: the embedding test takes the id of "a" from index 0.
    QJsonArray m_parents;
};

TEST_F(RestRowCap, AReadGetsAtMostTheCapAndReadsOnPastItWithOffsetOrRange)
{
    const SecondGateway capped(*m_env, {{QStringLiteral("KORVAN_REST_MAX_ROWS"), QStringLiteral("3")}});
    // This must stay an ASSERT ahead of the client, which dereferences env() of the gateway just
    // started.
    ASSERT_TRUE(capped.running());
    const StackClient client(*capped.env());
    struct Case
    {
        QString query;
        Headers headers;
        int status;
        QByteArray range;
        std::string names;
    };
    const Headers exact{{"Prefer", "count=exact"}};
    // The smaller of the request and the cap wins: limit=4 gives three rows and limit=2 gives two.
    // The cap counts from the offset, so offset=2 reaches c, d and e, reported as 2-4. A cut
    // answer is still 200 while the total is unknown; with count=exact three of five rows make it
    // 206.
    const Case cases[] = {
        {"rest_test_parents?order=name", {}, 200, "0-2/*", "a|b|c"},
        {"rest_test_parents?order=name", exact, 206, "0-2/5", "a|b|c"},
        {"rest_test_parents?order=name&limit=4", {}, 200, "0-2/*", "a|b|c"},
        {"rest_test_parents?order=name&limit=2", {}, 200, "0-1/*", "a|b"},
        {"rest_test_parents?order=name&offset=3", {}, 200, "3-4/*", "d|e"},
        {"rest_test_parents?order=name&offset=2&limit=5", exact, 206, "2-4/5", "c|d|e"},
        {"rest_test_parents?order=name", {{"Range", "0-4"}}, 200, "0-2/*", "a|b|c"},
        {"rest_test_parents?order=name", {{"Range", "3-"}}, 200, "3-4/*", "d|e"},
        {"rpc/rest_test_ranked?order=name", {}, 200, "0-2/*", "a|b|c"},
        {"rpc/rest_test_ranked?order=name&offset=3", exact, 206, "3-4/5", "d|e"},
    };
    for (const Case &c : cases) {
        // The select is appended with "&", so every query in the table must already hold a "?".
        const Reply reply = client.rest("GET", c.query + QStringLiteral("&select=name"), m_user.token, {}, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.query.toStdString() << reply.body.toStdString();
        EXPECT_EQ(reply.header("Content-Range"), c.range) << c.query.toStdString();
        EXPECT_EQ(names(reply.json().array()), c.names) << c.query.toStdString();
    }
}

// Ranges as a hosted project reads them: a range longer than any count is capped like any other, a first row past
// the largest count is past the end of every set, and a function's rows are ranged like a table's.
TEST_F(RestRowCap, RangesOfAnyLengthAreCappedAndFunctionReadsHonourThem)
{
    const SecondGateway capped(*m_env, {{QStringLiteral("KORVAN_REST_MAX_ROWS"), QStringLiteral("3")}});
    ASSERT_TRUE(capped.running());
    // A cap of 0 means no cap, which gives the same long ranges a gateway that returns every row.
    const SecondGateway whole(*m_env, {{QStringLiteral("KORVAN_REST_MAX_ROWS"), QStringLiteral("0")}});
    ASSERT_TRUE(whole.running());
    struct Case
    {
        const SecondGateway *gateway;
        QString query;
        QByteArray range;
        int status;
        QByteArray contentRange;
        std::string names;
    };
    // The two large numbers are 2^63-1, the largest signed 64-bit value, and 2^64, which fits no
    // 64-bit integer. As the end of a range either one just means a long range, so
    // 1-18446744073709551616 gives rows 1 to 3 under the cap. As the start, the first still gives
    // an empty 200 and the second 416. With both offset=3 and Range 0-1 the answer starts at row
    // 3.
    const Case cases[] = {
        {&capped, "rest_test_parents?order=name", "0-9223372036854775807", 200, "0-2/*", "a|b|c"},
        {&capped, "rest_test_parents?order=name", "1-18446744073709551616", 200, "1-3/*", "b|c|d"},
        {&capped, "rest_test_parents?order=name", "9223372036854775807-", 200, "*/*", ""},
        {&capped, "rest_test_parents?order=name", "18446744073709551616-", 416, "", ""},
        {&whole, "rest_test_parents?order=name", "0-9223372036854775807", 200, "0-4/*", "a|b|c|d|e"},
        {&whole, "rest_test_parents?order=name", "2-18446744073709551616", 200, "2-4/*", "c|d|e"},
        {&capped, "rpc/rest_test_ranked?order=name", "3-", 200, "3-4/*", "d|e"},
        {&capped, "rpc/rest_test_ranked?order=name", "1-2", 200, "1-2/*", "b|c"},
        {&capped, "rpc/rest_test_ranked?order=name", "0-9223372036854775807", 200, "0-2/*", "a|b|c"},
        {&capped, "rpc/rest_test_ranked?order=name&offset=3", "0-1", 200, "3-4/*", "d|e"},
        {&capped, "rpc/rest_test_ranked?order=name", "18446744073709551616-", 416, "", ""},
    };
    for (const Case &c : cases) {
        const std::string what = c.query.toStdString() + " Range: " + c.range.toStdString();
        // The client is built anew for each case because the gateway differs between them.
        const Reply reply =
            StackClient(*c.gateway->env())
                .rest("GET", c.query + QStringLiteral("&select=name"), m_user.token, {}, {{"Range", c.range}});
        EXPECT_EQ(reply.status, c.status) << what << ' ' << reply.body.toStdString();
        // An error answer has no rows to compare, so the empty range and names in those cases are
        // placeholders that are not checked.
        if (c.status == 416) {
            EXPECT_EQ(reply.object().value("code").toString(), QStringLiteral("PGRST103")) << what;
            continue;
        }
        EXPECT_EQ(reply.header("Content-Range"), c.contentRange) << what;
        EXPECT_EQ(names(reply.json().array()), c.names) << what;
    }
}

TEST_F(RestRowCap, EmbeddedListsAndWrittenRowsAreNotCut)
{
    const SecondGateway capped(*m_env, {{QStringLiteral("KORVAN_REST_MAX_ROWS"), QStringLiteral("3")}});
    ASSERT_TRUE(capped.running());
    const StackClient client(*capped.env());
    const qint64 parent = m_parents[0].toObject().value("id").toInteger();
    QJsonArray children;
    // Four children are one more than the cap, so a cap applied to the embedded list would lose
    // label 4.
    for (int position = 1; position <= 4; ++position)
        children.append(QJsonObject{{"parent_id", parent},
                                    {"backup_id", QJsonValue::Null},
                                    {"label", QString::number(position)},
                                    {"amount", 1},
                                    {"position", position}});
    addChildren(children);

    // The name after "!" picks the foreign key to embed through, and kids.order sorts inside the
    // embedded list. Only one parent matches, so the outer read stays below the cap.
    const Reply embedded = client.rest(
        "GET",
        QStringLiteral("rest_test_parents?name=eq.a&select=name,kids:rest_test_children!rest_test_children_parent_fkey("
                       "label)&kids.order=position"),
        m_user.token);
    ASSERT_EQ(embedded.status, 200) << embedded.body.toStdString();
    EXPECT_EQ(names(embedded.json().array()[0].toObject().value("kids").toArray(), "label"), "1|2|3|4");

    // Four new rows again exceed the cap by one. They must all come back, or a client would take a
    // stored row for one that failed.
    QJsonArray more;
    for (const char *name : {"f", "g", "h", "i"})
        more.append(QJsonObject{{"name", name}});
    const Reply written = client.rest("POST", QStringLiteral("rest_test_parents?select=name"), m_user.token,
                                      compact(more), {{"Prefer", "return=representation"}});
    ASSERT_EQ(written.status, 201) << written.body.toStdString();
    EXPECT_EQ(names(written.json().array()), "f|g|h|i");
}

TEST_F(RestRowCap, NoCapLeavesAnswersWhole)
{
    const SecondGateway whole(*m_env, {{QStringLiteral("KORVAN_REST_MAX_ROWS"), QStringLiteral("0")}});
    ASSERT_TRUE(whole.running());
    const Reply reply = StackClient(*whole.env())
                            .rest("GET", QStringLiteral("rest_test_parents?select=name&order=name"), m_user.token, {},
                                  {{"Prefer", "count=exact"}});
    EXPECT_EQ(reply.status, 200);
    // All five of five rows are sent, so the status is 200 and not 206 even with an exact count.
    EXPECT_EQ(reply.header("Content-Range"), QByteArray("0-4/5"));
    EXPECT_EQ(names(reply.json().array()), "a|b|c|d|e");
}

} // namespace

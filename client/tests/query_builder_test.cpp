/*
 * Checks the two ends of a database call without a network: the request a query builder produces,
 * and the result or exception it makes of an answer. The first part compares encoded query
 * strings, methods, headers and bodies; the next feeds canned answers to the parser. The last part
 * covers how values are written inside array literals, in-lists and logic conditions, where a
 * misplaced quote or brace would change the meaning of the filter. Most tests start from items(),
 * a builder with no client, and pass it through build() or queryOf().
 */
#include "http_answers.h"
#include "supabase/client.h"
#include "supabase/postgrest_encoding.h"
#include "supabase/query_builder.h"
#include "supabase/stream.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace supabase;
using supabase::test_support::answer;

namespace {

// Only the text of this address matters, as nothing here opens a connection.
const QUrl restBase(QStringLiteral("http://127.0.0.1:1/rest/v1"));

QueryBuilder items()
{
    return QueryBuilder(nullptr, QStringLiteral("items"));
}

// The apikey header stands for those a client would pass in, so a test can see that they reach the
// request.
HttpRequest build(const QueryBuilder &query)
{
    return query.buildRequest(restBase, {{"apikey", "k"}});
}

// Cuts off the fixed address up to the question mark and leaves the percent encoding in place,
// since the encoding is what the cases check. The prefix names the items table, so this works only
// for builders from items().
QByteArray queryOf(const QueryBuilder &query)
{
    return build(query).url.toEncoded(QUrl::FullyEncoded).mid(QByteArray("http://127.0.0.1:1/rest/v1/items?").size());
}

// The function receives a fresh items() builder and returns it with the calls under test applied;
// the expected text is the encoded query that results.
struct QueryCase
{
    const char *name;
    std::function<QueryBuilder(QueryBuilder)> build;
    QByteArray expected;
};

// GoogleTest prints a case through this, as a std::function has no readable form of its own.
void PrintTo(const QueryCase &c, std::ostream *os)
{
    *os << c.name;
}

class QueryStringTest : public ::testing::TestWithParam<QueryCase>
{};

TEST_P(QueryStringTest, EncodesAsTheRestGrammarExpects)
{
    const QueryCase &c = GetParam();
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(queryOf(c.build(items())).toStdString(), c.expected.toStdString());
}

// Both values show 10:00 on the same day, but their offsets are 0 and 7200 seconds, so the second
// is two hours earlier as an instant. The offset must therefore be part of the text sent.
const QDateTime utcNoon(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc());
const QDateTime romeNoon(QDate(2024, 5, 1), QTime(10, 0), QTimeZone(7200));

// A plus sign has to go out as %2B, because a bare + in a query can be read as a blank; that
// matters for the offsets of timestamps too. The characters &, #, = and % inside a value are
// encoded so that they do not end it or start another parameter. Commas, dots and colons stay as
// they are. Blanks in a select list are dropped, except inside a quoted column name.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryStringTest,
    ::testing::Values(
        QueryCase{"select_blanks_dropped",
                  [](QueryBuilder q) { return q.select(QStringLiteral("id, name, stores ( name )")); },
                  "select=id,name,stores(name)"},
        QueryCase{"select_quoted_blank_kept", [](QueryBuilder q) { return q.select(QStringLiteral("\"my col\"")); },
                  "select=%22my%20col%22"},
        QueryCase{"plus_encoded", [](QueryBuilder q) { return q.eq(QStringLiteral("name"), QStringLiteral("a+b")); },
                  "name=eq.a%2Bb"},
        QueryCase{"reserved_encoded",
                  [](QueryBuilder q) { return q.like(QStringLiteral("name"), QStringLiteral("*a&b#c=d%")); },
                  "name=like.*a%26b%23c%3Dd%25"},
        QueryCase{"utc_timestamp", [](QueryBuilder q) { return q.gte(QStringLiteral("at"), utcNoon); },
                  "at=gte.2024-05-01T10:00:00.000%2B00:00"},
        QueryCase{"offset_timestamp", [](QueryBuilder q) { return q.lt(QStringLiteral("at"), romeNoon); },
                  "at=lt.2024-05-01T10:00:00.000%2B02:00"},
        QueryCase{
            "timestamp_text_with_plus",
            [](QueryBuilder q) { return q.eq(QStringLiteral("at"), QStringLiteral("2024-05-01T10:00:00+00:00")); },
            "at=eq.2024-05-01T10:00:00%2B00:00"},
        QueryCase{"value_with_dots_and_commas",
                  [](QueryBuilder q) { return q.eq(QStringLiteral("code"), QStringLiteral("a.b,c")); },
                  "code=eq.a.b,c"},
        QueryCase{"in_quotes_every_text",
                  [](QueryBuilder q) {
                      // Texts in the list are quoted, so the comma in a,b does not split it in
                      // two. The quote in c"d gets a backslash: "c\"d", encoded as %22c%5C%22d%22.
                      return q.inFilter(QStringLiteral("name"),
                                        {QStringLiteral("a,b"), QStringLiteral("c\"d"), QStringLiteral("x")});
                  },
                  "name=in.(%22a,b%22,%22c%5C%22d%22,%22x%22)"},
        QueryCase{"in_numbers_bare",
                  [](QueryBuilder q) {
                      // Numbers need no quotes, unlike the texts above.
                      return q.inFilter(QStringLiteral("id"), {1, 2.5});
                  },
                  "id=in.(1,2.5)"},
        QueryCase{"in_empty", [](QueryBuilder q) { return q.inFilter(QStringLiteral("id"), {}); }, "id=in.()"},
        QueryCase{"is_null", [](QueryBuilder q) { return q.is(QStringLiteral("note"), QVariant()); }, "note=is.null"},
        QueryCase{"is_true", [](QueryBuilder q) { return q.is(QStringLiteral("done"), true); }, "done=is.true"},
        QueryCase{"not_in",
                  [](QueryBuilder q) {
                      // The operator is given as text, yet the list is still written in the form
                      // inFilter uses, with "not." put before it.
                      return q.notFilter(QStringLiteral("id"), QStringLiteral("in"), QVariantList{1, 2});
                  },
                  "id=not.in.(1,2)"},
        QueryCase{"not_is_null",
                  [](QueryBuilder q) { return q.notFilter(QStringLiteral("note"), QStringLiteral("is"), QVariant()); },
                  "note=not.is.null"},
        QueryCase{"contains_array",
                  [](QueryBuilder q) {
                      // A list of texts becomes an array literal in braces, {"a","b"}, with each
                      // element quoted.
                      return q.contains(QStringLiteral("tags"), QStringList{"a", "b"});
                  },
                  "tags=cs.%7B%22a%22,%22b%22%7D"},
        QueryCase{"overlaps_array", [](QueryBuilder q) { return q.overlaps(QStringLiteral("tags"), QStringList{"a"}); },
                  "tags=ov.%7B%22a%22%7D"},
        QueryCase{"contains_json",
                  [](QueryBuilder q) {
                      // An object is sent as compact JSON, not as an array literal.
                      return q.contains(QStringLiteral("info"), QJsonObject{{"k", 1}});
                  },
                  "info=cs.%7B%22k%22:1%7D"},
        QueryCase{"embedded_column",
                  [](QueryBuilder q) { return q.eq(QStringLiteral("stores.name"), QStringLiteral("x y")); },
                  "stores.name=eq.x%20y"},
        QueryCase{"or_quotes_reserved",
                  [](QueryBuilder q) {
                      // condition() quotes a,b because a bare comma would start a new condition.
                      // The part added by hand passes through unchanged, and orFilter puts the
                      // outer parentheses around both.
                      return q.orFilter(
                          postgrest::condition(QStringLiteral("name"), QStringLiteral("eq"), QStringLiteral("a,b")) +
                          QStringLiteral(",and(x.gt.1,y.is.null)"));
                  },
                  "or=(name.eq.%22a,b%22,and(x.gt.1,y.is.null))"},
        QueryCase{"or_scoped_to_embed",
                  [](QueryBuilder q) { return q.orFilter(QStringLiteral("a.eq.1,b.eq.2"), QStringLiteral("stores")); },
                  "stores.or=(a.eq.1,b.eq.2)"},
        QueryCase{"order_default_desc_nulls_last", [](QueryBuilder q) { return q.order(QStringLiteral("name")); },
                  "order=name.desc.nullslast"},
        QueryCase{
            "order_two_terms",
            [](QueryBuilder q) {
                // A second order() adds a term to the same parameter, while a second limit()
                // replaces the first.
                return q.order(QStringLiteral("a")).order(QStringLiteral("b"), {.ascending = true, .nullsFirst = true});
            },
            "order=a.desc.nullslast,b.asc.nullsfirst"},
        QueryCase{"order_of_embed",
                  [](QueryBuilder q) {
                      // The table goes before the parameter's name, not before the column.
                      return q.order(QStringLiteral("name"), {.referencedTable = QStringLiteral("stores")});
                  },
                  "stores.order=name.desc.nullslast"},
        QueryCase{"limit_replaced", [](QueryBuilder q) { return q.limit(5).limit(7); }, "limit=7"},
        QueryCase{"range", [](QueryBuilder q) { return q.range(10, 19); }, "limit=10&offset=10"},
        QueryCase{"insert_array_columns",
                  [](QueryBuilder q) {
                      // The columns parameter names each key found in any row once: both rows hold
                      // a, only the second holds b, and the result is "a","b".
                      return q.insert(QJsonArray{QJsonObject{{"a", 1}}, QJsonObject{{"b", 2}, {"a", 3}}}).select();
                  },
                  "select=*&columns=%22a%22,%22b%22"},
        QueryCase{"upsert_on_conflict",
                  [](QueryBuilder q) {
                      // Without select() the query has no select parameter, and a single object
                      // adds no columns list.
                      return q.upsert(QJsonObject{{"a", 1}}, {.onConflict = QStringLiteral("run_id,name")});
                  },
                  "on_conflict=run_id,name"}),
    [](const ::testing::TestParamInfo<QueryCase> &testCase) { return std::string(testCase.param.name); });

TEST(QueryBuilderRequest, ReadsCarryTheProfileAndCountPreference)
{
    // A read names its schema in Accept-Profile; the write in the next test uses Content-Profile.
    const HttpRequest request = build(items().select().count());
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Accept-Profile"), "public");
    EXPECT_EQ(request.header("Prefer"), "count=exact");
    EXPECT_EQ(request.header("apikey"), "k");
    EXPECT_TRUE(request.body.isEmpty());
}

TEST(QueryBuilderRequest, WritesAskForTheRowsBackOnlyAfterSelect)
{
    const HttpRequest minimal = build(items().update(QJsonObject{{"name", "x"}}).eq(QStringLiteral("id"), 1));
    EXPECT_EQ(minimal.method, "PATCH");
    EXPECT_EQ(minimal.header("Content-Profile"), "public");
    EXPECT_EQ(minimal.header("Content-Type"), "application/json");
    // header() gives an empty text for a header that was not set, so this means no preference was
    // sent.
    EXPECT_EQ(minimal.header("Prefer"), "");
    EXPECT_EQ(minimal.body, R"({"name":"x"})");

    // select() after a write asks for the written rows, and single() changes the accepted type to
    // one object instead of an array.
    const HttpRequest representation = build(items().insert(QJsonObject{{"name", "x"}}).select().single());
    EXPECT_EQ(representation.header("Prefer"), "return=representation");
    EXPECT_EQ(representation.header("Accept"), "application/vnd.pgrst.object+json");
}

TEST(QueryBuilderRequest, UpsertChoosesMergeOrIgnore)
{
    // Merging is the default, and ignoring has to be asked for. With select() both preferences
    // share one header, joined by a comma.
    EXPECT_EQ(build(items().upsert(QJsonObject{{"a", 1}})).header("Prefer"), "resolution=merge-duplicates");
    EXPECT_EQ(build(items().upsert(QJsonObject{{"a", 1}}, {.ignoreDuplicates = true}).select()).header("Prefer"),
              "return=representation,resolution=ignore-duplicates");
    // Rows of a bulk upsert that lack a key some others carry take the column's default.
    const HttpRequest bulk = build(items().upsert(QJsonArray{QJsonObject{{"id", 1}, {"a", 1}}, QJsonObject{{"a", 2}}},
                                                  {.onConflict = QStringLiteral("a"), .defaultToNull = false}));
    EXPECT_EQ(bulk.header("Prefer"), "resolution=merge-duplicates,missing=default");
    EXPECT_TRUE(bulk.url.query().contains(QStringLiteral("on_conflict=a")));
    EXPECT_EQ(build(items().remove().eq(QStringLiteral("id"), 1)).method, "DELETE");
}

TEST(QueryBuilderRequest, MaybeSingleReadsPlainJsonButWritesAskForAnObject)
{
    // A read fetches a plain array and leaves counting the rows to parseResponse, so no row at all
    // is an ordinary answer. A write asks the server for one object instead, and its refusal is
    // handled when the answer is parsed.
    EXPECT_EQ(build(items().select().maybeSingle()).header("Accept"), "application/json");
    EXPECT_EQ(build(items().update(QJsonObject{{"a", 1}}).eq(QStringLiteral("id"), 1).select().maybeSingle())
                  .header("Accept"),
              "application/vnd.pgrst.object+json");
}

TEST(QueryBuilderRequest, BuilderIsAValue)
{
    const QueryBuilder base = items().select();
    // eq() returns a changed copy, so base can be used again as the start of other queries.
    const QueryBuilder filtered = base.eq(QStringLiteral("id"), 1);
    EXPECT_EQ(queryOf(base), "select=*");
    EXPECT_EQ(queryOf(filtered), "select=*&id=eq.1");
}

// An empty "expected" means the header was refused. That differs from R{}, a valid header in which
// neither the range nor the total is known.
struct RangeCase
{
    const char *header;
    std::optional<postgrest::ContentRange> expected;
};

TEST(ContentRange, ParsesEveryShape)
{
    using R = postgrest::ContentRange;
    const RangeCase cases[] = {
        {"0-24/3573", R{0, 24, 3573}},
        {"0-9/*", R{0, 9, std::nullopt}},
        {"*/0", R{std::nullopt, std::nullopt, 0}},
        {"*/*", R{}},
        {" 0-9/20\r\n", R{0, 9, 20}},
        {"garbage", std::nullopt},
        {"", std::nullopt},
        {"0-9", std::nullopt},
        {"0-/9", std::nullopt},
        {"-1-9/20", std::nullopt},
        {"0-9/20/30", std::nullopt},
        {"0-9/+20", std::nullopt},
        {"0-9/99999999999999999999", std::nullopt},
    };
    for (const RangeCase &c : cases)
        EXPECT_EQ(postgrest::parseContentRange(c.header), c.expected) << c.header;
}

TEST(QueryBuilderResponse, CountComesFromContentRange)
{
    const QueryResult result =
        items().select().count().parseResponse(answer(206, "[{\"id\":1}]", {{"Content-Range", "0-0/42"}}));
    // The total is the number after the slash, 42, even though the answer carries a single row.
    EXPECT_EQ(result.count, 42);
    EXPECT_EQ(result.rows().size(), 1);
}

TEST(QueryBuilderResponse, MaybeSingleMapsRowsToOptionalObject)
{
    const QueryBuilder query = items().select().maybeSingle();
    // An empty array is no row rather than an error.
    EXPECT_EQ(query.parseResponse(answer(200, "[]")).row(), std::nullopt);
    EXPECT_EQ(query.parseResponse(answer(200, "[{\"id\":1}]")).row(), QJsonObject({{"id", 1}}));
    // The answer is a success with two rows, so the exception is raised on the client, with the
    // code and the 406 status the server uses for a refused single object.
    try {
        (void)query.parseResponse(answer(200, "[{\"id\":1},{\"id\":2}]"));
        FAIL() << "two rows must not pass";
    } catch (const PostgrestException &error) {
        EXPECT_EQ(error.code(), "PGRST116");
        EXPECT_EQ(error.httpStatus(), 406);
    }
    const QByteArray noRow =
        R"({"code":"PGRST116","message":"JSON object requested, multiple (or no) rows returned","details":"The result contains 0 rows","hint":null})";
    const QueryBuilder write = items().update(QJsonObject{{"a", 1}}).eq(QStringLiteral("id"), 1).select().maybeSingle();
    // The same 406 answer means "no row" after maybeSingle() but is an error after single(), so
    // the builder's own state decides how it is read.
    EXPECT_TRUE(write.parseResponse(answer(406, noRow)).data.isNull());
    EXPECT_THROW((void)items().select().single().parseResponse(answer(406, noRow)), PostgrestException);
}

TEST(QueryBuilderResponse, ErrorsKeepEveryField)
{
    // The status and the fields of the body both end up in the exception; a JSON null, as in hint,
    // is read as an empty text.
    try {
        (void)items().select().parseResponse(answer(
            409,
            R"({"code":"23505","message":"duplicate key value","details":"Key (id)=(1) already exists.","hint":null})"));
        FAIL();
    } catch (const PostgrestException &error) {
        EXPECT_STREQ(error.what(), "duplicate key value");
        EXPECT_EQ(error.code(), "23505");
        EXPECT_EQ(error.details(), "Key (id)=(1) already exists.");
        EXPECT_EQ(error.hint(), "");
        EXPECT_EQ(error.httpStatus(), 409);
    }
}

TEST(QueryBuilderResponse, ProceduresMayAnswerWithScalarsOrNothing)
{
    // The answer to a procedure may be a bare number or text rather than rows. A 204 with no body
    // gives null data and does not count as broken JSON.
    const QueryBuilder call = QueryBuilder(nullptr, QStringLiteral("rpc/next")).insert(QJsonObject{});
    EXPECT_EQ(call.parseResponse(answer(200, "5")).data, QJsonValue(5));
    EXPECT_EQ(call.parseResponse(answer(200, "\"T-0001\"")).data, QJsonValue("T-0001"));
    EXPECT_TRUE(call.parseResponse(answer(204, "")).data.isNull());
}

// Texts that reshape an array literal, an in-list or a logic value when sent as they are, each with the array literal
// and the in-list that bring it to the database as itself.
struct HostileText
{
    QString text;
    QString arrayLiteral;
    // The whole in-list for this one text, with its parentheses.
    QString inList;
};

const HostileText hostileTexts[] = {
    {"a,b", R"({"a,b"})", R"(("a,b"))"},
    {"say \"hi\"", R"({"say \"hi\""})", R"(("say \"hi\""))"},
    {"C:\\new\\", R"({"C:\\new\\"})", R"(("C:\\new\\"))"},
    {"{x}", R"({"{x}"})", R"(("{x}"))"},
    {"}{", R"({"}{"})", R"(("}{"))"},
    {"f(x), g)", R"-({"f(x), g)"})-", R"-(("f(x), g)"))-"},
    {" edge blanks\t", "{\" edge blanks\t\"}", "(\" edge blanks\t\")"},
    {"NULL", R"({"NULL"})", R"(("NULL"))"},
    {"null", R"({"null"})", R"(("null"))"},
    {"", R"({""})", R"(("",""))"},
    {QString(), R"({""})", R"(("",""))"},
    {"città ✓", R"({"città ✓"})", R"(("città ✓"))"},
};

TEST(ArrayLiteral, EveryElementReachesTheDatabaseAsItself)
{
    QStringList texts, literals;
    for (const HostileText &c : hostileTexts) {
        // The same text must come out alike from a list of strings and from a list of variants.
        EXPECT_EQ(postgrest::valueText(QStringList{c.text}), c.arrayLiteral) << c.text.toStdString();
        EXPECT_EQ(postgrest::valueText(QVariantList{c.text}), c.arrayLiteral) << c.text.toStdString();
        EXPECT_EQ(postgrest::inList({c.text}), c.inList) << c.text.toStdString();
        texts.append(c.text);
        // Taking off the first and last character leaves the quoted element without its braces:
        // {"a,b"} becomes "a,b". Joined by commas, these make the literal expected for all the
        // texts together.
        literals.append(c.arrayLiteral.sliced(1).chopped(1));
    }
    EXPECT_EQ(postgrest::valueText(texts),
              QString(QLatin1Char('{') + literals.join(QLatin1Char(',')) + QLatin1Char('}')));
    // What is not a text: a missing value is the array's NULL, numbers and days their text, a list an inner array.
    EXPECT_EQ(postgrest::valueText(QVariantList{QVariant(), 7, QDate(2024, 5, 1), QStringList{"a", "b"}}),
              R"({NULL,"7","2024-05-01",{"a","b"}})");
    // An empty list is an empty array, not a missing value.
    EXPECT_EQ(postgrest::valueText(QVariantList{}), "{}");
    // Next to another element the empty text is written once.
    EXPECT_EQ(postgrest::inList({QString(), QStringLiteral("x")}), R"(("","x"))");
    EXPECT_EQ(queryOf(items().contains(QStringLiteral("tags"), QStringList{"a,b", "say \"hi\""})),
              "tags=cs.%7B%22a,b%22,%22say%20%5C%22hi%5C%22%22%7D");
}

// The backend reads a bare null in an in-list as the text "null", and SQL's own IN matches no row for a missing value:
// a list holding one is refused where it is given, however it reaches the backend.
TEST(InList, AMissingValueIsRefusedWhereItIsGiven)
{
    // Three ways a variant can hold nothing: no type at all, a null pointer, and a type without a
    // value.
    const QVariant missing[] = {QVariant(), QVariant::fromValue(nullptr), QVariant(QMetaType::fromType<int>())};
    for (const QVariant &value : missing) {
        // The missing value comes second, so looking at the first element alone would not find it.
        const QVariantList list{QStringLiteral("a"), value};
        EXPECT_THROW((void)items().inFilter(QStringLiteral("name"), list), Exception) << value.typeName();
        // The operator arrives as text here and in condition() below, so the check cannot rest on
        // inFilter alone.
        EXPECT_THROW((void)items().notFilter(QStringLiteral("name"), QStringLiteral("in"), list), Exception);
        EXPECT_THROW((void)postgrest::condition(QStringLiteral("name"), QStringLiteral("in"), list), Exception);
        // A stream's filter follows the same rule, though it is made by another builder.
        EXPECT_THROW((void)StreamBuilder(nullptr, QStringLiteral("public"), QStringLiteral("items"), {"id"})
                         .inFilter(QStringLiteral("name"), list),
                     Exception);
    }
    // A text is a text even when Qt calls it null, and the word null is a text like any other.
    EXPECT_EQ(queryOf(items().inFilter(QStringLiteral("name"), {QString(), QStringLiteral("null")})),
              "name=in.(%22%22,%22null%22)");
}

TEST(ArrayLiteral, InALogicTreeIsQuotedWholeWhenBracesInsideWouldEndItEarly)
{
    // PostgREST reads a bare array in or()/and() up to its first closing brace.
    EXPECT_EQ(postgrest::condition(QStringLiteral("tags"), QStringLiteral("ov"), QStringList{"a,b", "x)"}),
              R"-(tags.ov.{"a,b","x)"})-");
    // The text {x} has a closing brace of its own, so the whole literal {"{x}"} is quoted and its
    // inner quotes get a backslash.
    EXPECT_EQ(postgrest::condition(QStringLiteral("tags"), QStringLiteral("cs"), QStringList{"{x}"}),
              R"(tags.cs."{\"{x}\"}")");
    // A backslash in an element is doubled by the array literal, and that alone does not call for
    // quotes around the whole.
    EXPECT_EQ(postgrest::condition(QStringLiteral("tags"), QStringLiteral("cs"), QStringList{"a\\"}),
              R"(tags.cs.{"a\\"})");
    // A value that starts with a brace but goes on after the closing one is not an array, so it is
    // quoted like any other text with braces.
    EXPECT_EQ(postgrest::logicValue(QStringLiteral("{a}b")), R"("{a}b")");
    EXPECT_EQ(postgrest::logicValue(QStringLiteral("x{")), R"("x{")");
}

TEST(LogicValue, QuotesOnlyWhenNeeded)
{
    EXPECT_EQ(postgrest::logicValue(QStringLiteral("plain")), "plain");
    EXPECT_EQ(postgrest::logicValue(QStringLiteral("a b")), "\"a b\"");
    // The dot separates column, operator and value in a condition, so even a text that looks like
    // a number is quoted.
    EXPECT_EQ(postgrest::logicValue(QStringLiteral("3.5")), "\"3.5\"");
    EXPECT_EQ(postgrest::logicValue(QStringLiteral("x:y")), "\"x:y\"");
    EXPECT_EQ(postgrest::logicValue(QStringLiteral("f(x)")), "\"f(x)\"");
    // The quotes and the backslash at the end each get a backslash; otherwise the last one would
    // escape the closing quote.
    EXPECT_EQ(postgrest::logicValue(QStringLiteral("say \"hi\"\\")), "\"say \\\"hi\\\"\\\\\"");
    EXPECT_EQ(postgrest::logicValue(QStringLiteral("a,b")), "\"a,b\"");
    EXPECT_EQ(postgrest::logicValue(QStringLiteral("a\tb")), "\"a\tb\"");
    // An empty text is written as a pair of quotes, so the condition still has a visible value.
    EXPECT_EQ(postgrest::logicValue(QStringLiteral("")), "\"\"");
    // A complete array literal stays bare although it holds a comma, because its braces keep it
    // together.
    EXPECT_EQ(postgrest::logicValue(QStringLiteral("{a,b}")), "{a,b}");
    // In a mixed list the number stays bare and the text is quoted.
    EXPECT_EQ(postgrest::condition(QStringLiteral("id"), QStringLiteral("in"), QVariantList{1, QStringLiteral("x")}),
              "id.in.(1,\"x\")");
}

} // namespace

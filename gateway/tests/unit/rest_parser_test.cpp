/*
 * Checks how request text becomes parsed values: filters, logic trees, order and select lists,
 * query levels and preferences, then the mapping of SQLSTATEs to statuses and the checks on body
 * type and query bytes. Single grammar functions are called directly, while parseQuery and
 * parseApiRequest show how their results come together. Refusals arrive as RestException and are
 * compared by code, because the code is what separates a grammar fault from a bad range or bad
 * text.
 */
#include "rest/api_request.h"
#include "rest/query_parser.h"
#include "rest/rest_error.h"

#include <gtest/gtest.h>

using namespace korvan::gateway;
using namespace korvan::gateway::rest;

namespace {

QString codeOf(const std::function<void()> &parse)
{
    try {
        parse();
    } catch (const RestException &error) {
        return error.error().code;
    }
    return {};
}

} // namespace

TEST(RestQueryParser, FilterValuesAndLists)
{
    struct Case
    {
        QString text;
        Operator op;
        bool negated;
        // The operand as written, also when it is a list: in.(a, b) keeps (a, b). The operand of
        // "is" comes out in lower case, so NULL gives null.
        QString value;
        // The items after unquoting and unescaping, filled for "in" and for eq(any), and left
        // empty for "cs", whose literal stays whole in the value. An unquoted item keeps its
        // blanks: in.(a, b) gives a, and then b with a blank before it.
        QStringList list;
    };
    const Case cases[] = {
        {"eq.alpha", Operator::Eq, false, "alpha", {}},
        {"eq.a.b,c", Operator::Eq, false, "a.b,c", {}},
        {"eq.\"x\"", Operator::Eq, false, "\"x\"", {}},
        {"gte.2024-05-01T10:00:00+00:00", Operator::Gte, false, "2024-05-01T10:00:00+00:00", {}},
        {"in.(\"a,b\",\"c\\\"d\",x)", Operator::In, false, "(\"a,b\",\"c\\\"d\",x)", {"a,b", "c\"d", "x"}},
        {"in.(a, b)", Operator::In, false, "(a, b)", {"a", " b"}},
        {"in.()", Operator::In, false, "()", {}},
        // As PostgREST reads a list: blanks after its marks skipped, a quote that no `,` or `)` ends is text, and the
        // empty text alone is no item at all.
        {"in.( \"a\", b )", Operator::In, false, "( \"a\", b )", {"a", " b "}},
        {"in.(\"a\"b,\"c\")", Operator::In, false, "(\"a\"b,\"c\")", {"\"a\"b", "c"}},
        {"in.(\"\")", Operator::In, false, "(\"\")", {}},
        {"in.(\"\",\"\")", Operator::In, false, "(\"\",\"\")", {"", ""}},
        {"not.in.(1,2)", Operator::In, true, "(1,2)", {"1", "2"}},
        {"is.NULL", Operator::Is, false, "null", {}},
        {"not.is.null", Operator::Is, true, "null", {}},
        {"like.*a*", Operator::Like, false, "*a*", {}},
        {"cs.{a,b}", Operator::Cs, false, "{a,b}", {}},
        {"cs.{\"a,b\",\"}{\"}", Operator::Cs, false, "{\"a,b\",\"}{\"}", {}},
        {"eq(any).{a,\"b,c\"}", Operator::Eq, false, "{a,\"b,c\"}", {"a", "b,c"}},
        {"isdistinct.", Operator::IsDistinct, false, "", {}},
    };
    for (const Case &c : cases) {
        const Operation operation = parseOperation(c.text);
        EXPECT_EQ(operation.op, c.op) << c.text.toStdString();
        EXPECT_EQ(operation.negated, c.negated) << c.text.toStdString();
        EXPECT_EQ(operation.value, c.value) << c.text.toStdString();
        EXPECT_EQ(operation.list, c.list) << c.text.toStdString();
    }
    // The text search configuration is taken out of the parentheses into its own field and does
    // not stay in the value, whose blanks and & are kept.
    const Operation fts = parseOperation(QStringLiteral("fts(english).cat & dog"));
    EXPECT_EQ(fts.ftsConfig, QStringLiteral("english"));
    EXPECT_EQ(fts.value, QStringLiteral("cat & dog"));
}

TEST(RestQueryParser, GrammarFaultsArePgrst100)
{
    // Faults in turn: an unknown operator, an operator without its dot, no operator at all, an
    // operand that "is" does not take, a list left open, a list without parentheses, a modifier
    // that is not accepted, and text after the list has closed.
    const QString filters[] = {"eqq.1", "eq", "alpha", "is.maybe", "in.(a", "in.a,b", "eq(some).{a}", "in.(a)x"};
    for (const QString &text : filters)
        EXPECT_EQ(codeOf([&] { (void)parseOperation(text); }), QStringLiteral("PGRST100")) << text.toStdString();
    const QString orders[] = {"rank.sideways", "rank.asc.desc", "rank,", "(x)"};
    for (const QString &text : orders)
        EXPECT_EQ(codeOf([&] { (void)parseOrder(text); }), QStringLiteral("PGRST100")) << text.toStdString();
    const QString selects[] = {"name,(", "a:", "kids(id", "id,,name", "x::"};
    for (const QString &text : selects)
        EXPECT_EQ(codeOf([&] { (void)parseSelect(text); }), QStringLiteral("PGRST100")) << text.toStdString();
    // A logic tree ends a bare array at its first }, and a bare value at the first , or ), as PostgREST does.
    for (const QString &tree :
         {QStringLiteral("(a.eq.1"), QStringLiteral(R"((tags.cs.{"a}b"}))"), QStringLiteral("(name.eq.f(x),id.eq.1)")})
        EXPECT_EQ(codeOf([&] { (void)parseLogicTree("or", tree, false, false); }), QStringLiteral("PGRST100"))
            << tree.toStdString();
    // Deep nesting is refused before it can exhaust the stack.
    const QString deepSelect = QString("a(").repeated(20000) + QString(")").repeated(20000);
    EXPECT_EQ(codeOf([&] { (void)parseSelect(deepSelect); }), QStringLiteral("PGRST100"));
    // One more closing parenthesis than there are "or(", for the outer one, keeps the tree
    // balanced, so its depth is the fault and not a missing end.
    const QString deepTree = "(" + QString("or(").repeated(20000) + "a.eq.1" + QString(")").repeated(20001);
    EXPECT_EQ(codeOf([&] { (void)parseLogicTree("or", deepTree, false, false); }), QStringLiteral("PGRST100"));
    EXPECT_NO_THROW((void)parseSelect(QString("a(").repeated(20) + "*" + QString(")").repeated(20)));
    // A negative limit is well formed but out of range, hence a code of its own.
    EXPECT_EQ(codeOf([] { (void)parseQuery({{"limit", "-1"}}); }), QStringLiteral("PGRST103"));
}

TEST(RestQueryParser, LogicTreesNestAndUnquoteValues)
{
    // Inside a tree the quotes around a plain value come off, since they are what lets it hold a
    // comma: name.eq."a,b" gives a,b, while parseOperation keeps the quotes of eq."x". The two
    // flags go with the key: both false for "or", both true for "not.and".
    const Condition tree =
        parseLogicTree("or", "(name.eq.\"a,b\",and(x.gt.1,y.is.null),z.not.in.(1,\"2)\"))", false, false);
    ASSERT_EQ(tree.kind, Condition::Kind::Or);
    ASSERT_EQ(tree.children.size(), 3u);
    EXPECT_EQ(tree.children[0].field.name, QStringLiteral("name"));
    EXPECT_EQ(tree.children[0].operation.value, QStringLiteral("a,b"));
    const Condition &inner = tree.children[1];
    EXPECT_EQ(inner.kind, Condition::Kind::And);
    EXPECT_EQ(inner.children[0].operation.op, Operator::Gt);
    EXPECT_EQ(inner.children[1].operation.op, Operator::Is);
    EXPECT_TRUE(tree.children[2].operation.negated);
    EXPECT_EQ(tree.children[2].operation.list, (QStringList{"1", "2)"}));

    // Negation is kept on the node it is written on: the root takes it from the key, the second
    // child from its own not.or, and neither is folded into the other.
    const Condition negated = parseLogicTree("not.and", "(a.eq.1,not.or(b.eq.2,c->>k.eq.3))", true, true);
    EXPECT_TRUE(negated.negated);
    EXPECT_TRUE(negated.children[1].negated);
    // A step is a flag and a key, the flag being true for ->> and false for ->.
    EXPECT_EQ(negated.children[1].children[1].field.path, (QList<JsonStep>{{true, "k"}}));
}

TEST(RestQueryParser, LogicTreeValuesAreReadAsPostgrestReadsThem)
{
    // The raw string needs the - in its delimiter because the text itself contains a parenthesis
    // followed by a quote. Quotes protect the comma and the parenthesis in the first array. The
    // second is quoted whole, so its outer quotes and its backslashes come off. In the third leaf
    // a letter follows the second quote, so the quotes are ordinary text. The fourth list keeps
    // its empty item because another follows, while the fifth has no items.
    const Condition tree = parseLogicTree(
        "or", R"-((tags.cs.{"a,b","c)"},tags.ov."{\"}{\"}",name.eq."a"b,name.in.( "",x),name.in.(""),name.eq.{a}))-",
        false, false);
    ASSERT_EQ(tree.children.size(), 6u);
    EXPECT_EQ(tree.children[0].operation.value, QStringLiteral(R"-({"a,b","c)"})-"));
    EXPECT_EQ(tree.children[1].operation.value, QStringLiteral(R"({"}{"})"));
    EXPECT_EQ(tree.children[2].operation.value, QStringLiteral(R"("a"b)"));
    EXPECT_EQ(tree.children[3].operation.list, (QStringList{"", "x"}));
    EXPECT_EQ(tree.children[4].operation.list, QStringList());
    EXPECT_EQ(tree.children[5].operation.value, QStringLiteral("{a}"));
}

// However the values of a logic tree are written, its reading looks at each character a few times, not once for every
// leaf before it: an array literal's end is looked for only up to the next brace, and a query past the filter limit is
// refused at the leaf past it.
TEST(RestQueryParser, ReadingLooksAtEachCharacterAFewTimes)
{
    // Enough leaves to tell the two costs apart: a rescan to the end for each leaf would cover
    // half the tree on average, so about 1000 looks at each character, against the 20 allowed
    // below.
    const int leaves = 2000;
    const QString trees[] = {
        QStringLiteral("a.eq.{"),
        QStringLiteral("a.eq.{x"),
        QStringLiteral("a.cs.{x{y}"),
        QStringLiteral("a.eq.\"x"),
        QStringLiteral("a.eq.\"\\\""),
        QStringLiteral("a.in.(\"x,\"\\,{)"),
        QStringLiteral("and(a.eq.{,b.eq.}"),
        QStringLiteral("a.eq.x"),
    };
    for (const QString &leaf : trees) {
        const QString tree = u'(' + QStringList(leaves, leaf).join(u',') + u')';
        QueryReading reading;
        // Some of these trees may be refused; the count is what is tested, and it must hold on
        // either outcome.
        try {
            (void)parseQuery({{"or", tree}}, {}, reading);
        } catch (const RestException &) {
        }
        EXPECT_LE(reading.charactersLooked, 20 * tree.size()) << leaf.toStdString();
    }

    QueryReading limited{.maxFilters = 3};
    const QString past = QStringLiteral("(a.eq.{,a.eq.{,a.eq.{,a.eq.{,a.eq.{,") + QString(u'x').repeated(100000) + u')';
    EXPECT_EQ(codeOf([&] { (void)parseQuery({{"or", past}}, {}, limited); }), QStringLiteral("PGRST100"));
    // The leaf past the limit is counted before it is refused, so a limit of three ends at four.
    EXPECT_EQ(limited.leaves, 4);
    // The tail holds 100000 characters, so a count below 1000 shows that it was not searched for a
    // closing brace.
    EXPECT_LT(limited.charactersLooked, 1000);

    // Where the next brace opens another literal, the value is the text up to , or ), as before.
    const Condition tree = parseLogicTree("or", QStringLiteral("(a.cs.{x{y},a.eq.{z,a.eq.{})"), false, false);
    ASSERT_EQ(tree.children.size(), 3u);
    EXPECT_EQ(tree.children[0].operation.value, QStringLiteral("{x{y}"));
    EXPECT_EQ(tree.children[1].operation.value, QStringLiteral("{z"));
    EXPECT_EQ(tree.children[2].operation.value, QStringLiteral("{}"));
}

TEST(RestQueryParser, OrderTerms)
{
    struct Case
    {
        QString text;
        bool descending;
        // Empty when the term does not say, which is kept apart from an explicit nullslast
        // (false).
        std::optional<bool> nullsFirst;
    };
    const Case cases[] = {
        {"rank", false, std::nullopt},        {"rank.desc", true, std::nullopt}, {"rank.desc.nullslast", true, false},
        {"rank.asc.nullsfirst", false, true}, {"rank.nullsfirst", false, true},
    };
    for (const Case &c : cases) {
        const std::vector<OrderTerm> terms = parseOrder(c.text);
        ASSERT_EQ(terms.size(), 1u);
        EXPECT_EQ(terms[0].field.name, QStringLiteral("rank"));
        EXPECT_EQ(terms[0].descending, c.descending) << c.text.toStdString();
        EXPECT_EQ(terms[0].nullsFirst, c.nullsFirst) << c.text.toStdString();
    }
    const std::vector<OrderTerm> two = parseOrder(QStringLiteral("parent(name).desc,info->>k"));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].relation, QStringLiteral("parent"));
    EXPECT_EQ(two[0].field.name, QStringLiteral("name"));
    EXPECT_EQ(two[1].field.path, (QList<JsonStep>{{true, "k"}}));
}

TEST(RestQueryParser, SelectItemsWithAliasesCastsPathsAndEmbeds)
{
    const std::vector<SelectItem> items = parseSelect(QStringLiteral(
        " id , label:name::text, info->a->>b, kids:children!children_parent_fkey!inner( id, sub(*) ), parent()"));
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].field.name, QStringLiteral("id"));
    EXPECT_EQ(items[1].alias, QStringLiteral("label"));
    EXPECT_EQ(items[1].cast, QStringLiteral("text"));
    // With no alias, the last key of the path names the output, b here; for kids below, the alias
    // wins over the relation name.
    EXPECT_EQ(items[2].outputName(), QStringLiteral("b"));
    EXPECT_EQ(items[2].field.path, (QList<JsonStep>{{false, "a"}, {true, "b"}}));
    const SelectItem &kids = items[3];
    EXPECT_EQ(kids.kind, SelectItem::Kind::Embed);
    EXPECT_EQ(kids.relation, QStringLiteral("children"));
    EXPECT_EQ(kids.hint, QStringLiteral("children_parent_fkey"));
    EXPECT_EQ(kids.join, JoinKind::Inner);
    EXPECT_EQ(kids.outputName(), QStringLiteral("kids"));
    ASSERT_EQ(kids.children.size(), 2u);
    EXPECT_EQ(kids.children[1].children[0].kind, SelectItem::Kind::Star);
    EXPECT_TRUE(items[4].children.empty());
    // The hint and the join kind are told apart by their text, not their place: here "inner" comes
    // first, above it came last.
    EXPECT_EQ(parseSelect(QStringLiteral("x:rel!inner!fk(id)"))[0].hint, QStringLiteral("fk"));
}

TEST(RestQueryParser, QueryKeysLandOnTheirLevel)
{
    // A dotted prefix gives the level, and the empty path is the request's own target. That level
    // gets three conditions in query order, not.or, id and info->>k; kids.or goes to kids, and
    // apikey becomes no condition at all.
    const QueryParams params = parseQuery({{"select", "id,kids(id,toys(id))"},
                                           {"kids.order", "id.desc"},
                                           {"kids.limit", "2"},
                                           {"kids.toys.name", "eq.x"},
                                           {"kids.or", "(id.eq.1,id.eq.2)"},
                                           {"not.or", "(id.eq.1)"},
                                           {"id", "gt.1"},
                                           {"info->>k", "eq.1"},
                                           {"apikey", "ignored"},
                                           {"columns", "\"a\",b"}});
    EXPECT_EQ(params.levels.value({}).conditions.size(), 3u);
    EXPECT_TRUE(params.levels.value({}).conditions[0].negated);
    EXPECT_EQ(params.levels.value({}).conditions[2].field.path, (QList<JsonStep>{{true, "k"}}));
    EXPECT_EQ(params.levels.value({"kids"}).limit, 2);
    EXPECT_EQ(params.levels.value({"kids"}).order.size(), 1u);
    EXPECT_EQ(params.levels.value({"kids"}).conditions[0].kind, Condition::Kind::Or);
    EXPECT_EQ(params.levels.value({"kids", "toys"}).conditions[0].field.name, QStringLiteral("name"));
    EXPECT_EQ(params.columns, (QStringList{"a", "b"}));

    // The second argument names the function's parameters: a is taken as an argument with its
    // plain value 1, which has no operator, and b remains a filter.
    const QueryParams call = parseQuery({{"a", "1"}, {"b", "eq.2"}}, {"a"});
    EXPECT_EQ(call.arguments, (QList<QPair<QString, QString>>{{"a", "1"}}));
    EXPECT_EQ(call.levels.value({}).conditions.size(), 1u);
}

TEST(RestPreferences, FirstOfEachKindWinsAndUnknownsAreKept)
{
    // Each entry may hold several preferences between commas. The later return=minimal is dropped
    // without a trace: it is in neither list below, while the unknown foo=bar lands in the invalid
    // one.
    const Preferences prefer = parsePreferences({"return=representation, count=exact", "return=minimal,foo=bar",
                                                 "resolution=merge-duplicates", "missing=default"});
    EXPECT_EQ(prefer.returning, ReturnPreference::Representation);
    EXPECT_TRUE(prefer.count);
    EXPECT_TRUE(prefer.missingDefault);
    EXPECT_EQ(prefer.resolution, Resolution::MergeDuplicates);
    EXPECT_EQ(prefer.applied,
              (QStringList{"return=representation", "count=exact", "resolution=merge-duplicates", "missing=default"}));
    EXPECT_EQ(prefer.invalid, (QStringList{"foo=bar"}));
}

TEST(RestErrors, SqlStatesMapToHttpStatuses)
{
    struct Case
    {
        QByteArray sqlstate;
        QByteArray message;
        bool anonymous;
        int status;
    };
    // The class, the first two characters, is not enough to choose a status: 53300 gives 503 and
    // 53400 gives 500, P0001 gives 400 and P0002 gives 500. A PT code carries the status in its
    // last three digits, so PT409 gives 409. Two codes need more than themselves: 42501 gives 401
    // to an anonymous caller and 403 to another, and 21000 gives 400 only with the message about
    // the WHERE clause.
    const Case cases[] = {
        {"23505", "", false, 409},      {"23503", "", false, 409},
        {"42501", "", true, 401},       {"42501", "", false, 403},
        {"42P01", "", false, 404},      {"42883", "", false, 404},
        {"P0001", "", false, 400},      {"P0002", "", false, 500},
        {"PT409", "", false, 409},      {"21000", "UPDATE requires a WHERE clause", false, 400},
        {"21000", "other", false, 500}, {"08006", "", false, 503},
        {"53400", "", false, 500},      {"53300", "", false, 503},
        {"25006", "", false, 405},      {"22P02", "", false, 400},
        {"40001", "", false, 500},      {"28000", "", false, 403},
        {"42P17", "", false, 500},      {"57014", "", false, 504},
        {"57P01", "", false, 503},
    };
    for (const Case &c : cases)
        EXPECT_EQ(statusForSqlState(c.sqlstate, c.message, c.anonymous), c.status) << c.sqlstate.toStdString();
}

TEST(RestMediaType, WritesTakeJsonOnly)
{
    struct Case
    {
        QByteArray method;
        QByteArray contentType;
        QByteArray body;
        bool refused;
    };
    const Case cases[] = {
        {"POST", "application/json", "{}", false},
        {"POST", "Application/JSON; charset=utf-8", "{}", false},
        {"PATCH", "application/vnd.pgrst.object+json", "{}", false},
        {"PUT", "", "{}", false},          // no type: read as JSON
        {"POST", "text/plain", "", false}, // nothing to read
        {"GET", "text/plain", "x", false}, // not a write
        {"POST", "text/plain", "{}", true},
        {"PATCH", "application/xml", "<a/>", true},
        {"PUT", "multipart/form-data; boundary=x", "--x--", true},
        {"POST", "text/csv", "a\n1", true},
    };
    for (const Case &c : cases) {
        HttpRequest request;
        request.method = c.method;
        request.body = c.body;
        // An empty type stands for a request without the header, not for one with an empty header.
        if (!c.contentType.isEmpty())
            request.headers.append({"content-type", c.contentType});
        try {
            checkBodyMediaType(request);
            EXPECT_FALSE(c.refused) << c.method.constData() << ' ' << c.contentType.constData();
        } catch (const RestException &error) {
            EXPECT_TRUE(c.refused) << c.method.constData() << ' ' << c.contentType.constData();
            EXPECT_EQ(error.error().status, 415);
            EXPECT_EQ(error.error().code, "PGRST107");
            EXPECT_TRUE(error.error().message.startsWith("None of these media types are available: "));
        }
    }
}

// PostgreSQL takes neither bad UTF-8 nor a NUL as text: the query is refused whole instead of reaching the SQL
// with replacement characters, or cut at the NUL.
TEST(RestQueryText, AQueryStringThatIsNotUtf8TextIsRefused)
{
    struct Case
    {
        QByteArray rawQuery;
        bool refused;
    };
    // Accepted text may be percent-encoded or raw bytes, as the two spellings of the same accented
    // letter show. A NUL is valid UTF-8, so a check of the encoding alone would let it through.
    const Case cases[] = {
        {"name=eq.caff%C3%A8", false},
        {"name=eq.caff\xc3\xa8", false},
        {"name=eq.a+b&select=id,name", false},
        {"name=eq.%FF", true},
        {"name=eq.caff%C3", true},   // a sequence cut short
        {"name=eq.%C3%28", true},    // a lead byte without its continuation
        {"name=eq.%C0%AF", true},    // an overlong slash
        {"name=eq.%ED%A0%80", true}, // a UTF-16 surrogate
        {"name=eq.ab%00cd", true},
        {"na%FFme=eq.x", true}, // keys too
        {"select=id,n%E9me", true},
        {"or=(name.eq.a,name.eq.\xff)", true},
    };
    for (const Case &c : cases) {
        HttpRequest request;
        request.method = "GET";
        request.rawQuery = c.rawQuery;
        try {
            (void)parseApiRequest(request, QStringLiteral("items"), RestLimits{});
            EXPECT_FALSE(c.refused) << c.rawQuery.constData();
        } catch (const RestException &error) {
            EXPECT_TRUE(c.refused) << c.rawQuery.constData();
            EXPECT_EQ(error.error().status, 400) << c.rawQuery.constData();
            // PostgreSQL's own SQLSTATE for text that is not valid in the encoding, given here by
            // the parser before a statement exists.
            EXPECT_EQ(error.error().code, QStringLiteral("22021")) << c.rawQuery.constData();
        }
    }
}

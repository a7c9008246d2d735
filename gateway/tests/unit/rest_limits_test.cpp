/*
 * Checks that the request parser accepts a query sitting on a limit and refuses it one step past.
 * Queries are written as key/value pairs, encoded into a raw query string and parsed, and a thrown
 * RestException is turned into a returned value so that acceptance and refusal can be compared
 * alike. Limits travel as an argument of the parse call, so the tests share no state and may run
 * in any order.
 */
#include "rest/api_request.h"
#include "rest/rest_error.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace korvan::gateway;
using namespace korvan::gateway::rest;

namespace {

// Small limits, so each case can sit exactly on and just past its own.
RestLimits smallLimits()
{
    RestLimits limits;
    limits.filters = 4;
    limits.bindParameters = 7;
    limits.inListItems = 3;
    limits.jsonPathSteps = 2;
    limits.embedDepth = 2;
    limits.selectItems = 5;
    return limits;
}

// Keys and values are percent-encoded separately, so an & or = inside one cannot be taken for a
// separator of the raw query; an & goes in front of a pair only once something precedes it.
HttpRequest get(const QString &path, const QList<QPair<QString, QString>> &query)
{
    HttpRequest http;
    http.method = "GET";
    http.path = QStringLiteral("/rest/v1/") + path;
    for (const auto &[key, value] : query)
        http.rawQuery +=
            (http.rawQuery.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    return http;
}

// The refusal of a read of `items`, or nothing when it passes.
std::optional<RestError> refusalOf(const QList<QPair<QString, QString>> &query,
                                   const QString &path = QStringLiteral("items"))
{
    try {
        (void)parseApiRequest(get(path, query), path, smallLimits());
    } catch (const RestException &error) {
        return error.error();
    }
    return std::nullopt;
}

// Builds the value of one "or" key with the given number of filters: orOf(2) gives
// (id.eq.0,id.eq.1).
QString orOf(int leaves)
{
    QStringList items;
    for (int i = 0; i < leaves; ++i)
        items.append(QStringLiteral("id.eq.%1").arg(i));
    return QStringLiteral("(%1)").arg(items.join(u','));
}

} // namespace

TEST(RestRequestLimits, EachLimitHoldsAtItsValueAndRefusesOnePast)
{
    struct Case
    {
        const char *name;
        QList<QPair<QString, QString>> atLimit;
        QList<QPair<QString, QString>> pastLimit;
        QString counted; // in the refusal's details
    };
    // For bind parameters, four path steps in select, one step and one value in the filter, and
    // the limit make 7; the offset makes 8. For select items, a, b, k, c and d make 5, so an embed
    // counts as well as what it holds. The node of a logic tree is not a filter itself: "and" with
    // one leaf adds one.
    const Case cases[] = {
        {"filters in a logic tree", {{"or", orOf(4)}}, {{"or", orOf(5)}}, "filters"},
        {"filters across keys and levels",
         {{"a", "eq.1"}, {"b", "eq.2"}, {"kids.c", "eq.3"}, {"select", "*,kids(*)"}, {"and", "(d.eq.1)"}},
         {{"a", "eq.1"}, {"b", "eq.2"}, {"kids.c", "eq.3"}, {"select", "*,kids(*)"}, {"and", "(d.eq.1,e.eq.2)"}},
         "filters"},
        {"in list", {{"id", "in.(1,2,3)"}}, {{"id", "in.(1,2,3,4)"}}, "items in one list"},
        {"any list", {{"id", "eq(any).{1,2,3}"}}, {{"id", "eq(any).{1,2,3,4}"}}, "items in one list"},
        {"JSON path in select",
         {{"select", "data->a->>b"}},
         {{"select", "data->a->b->>c"}},
         "JSON path steps after one column"},
        {"JSON path in a filter",
         {{"data->a->>b", "eq.1"}},
         {{"data->a->b->>c", "eq.1"}},
         "JSON path steps after one column"},
        {"JSON path in order",
         {{"order", "data->a->>b"}},
         {{"order", "data->a->b->>c.desc"}},
         "JSON path steps after one column"},
        {"embed depth in select", {{"select", "a(b(*))"}}, {{"select", "a(b(c(*)))"}}, "levels of embedded resources"},
        {"embed depth of a filter's level",
         {{"select", "a(b(*))"}, {"a.b.x", "eq.1"}},
         {{"select", "a(b(*))"}, {"a.b.c.x", "eq.1"}},
         "levels of embedded resources"},
        {"select items, embedded ones counted",
         {{"select", "a,b,k(c,d)"}},
         {{"select", "a,b,k(c,d,e)"}},
         "select items"},
        {"bind parameters",
         {{"select", "d->a->b,e->a->b"}, {"x->a", "eq.1"}, {"limit", "1"}},
         {{"select", "d->a->b,e->a->b"}, {"x->a", "eq.1"}, {"limit", "1"}, {"offset", "1"}},
         "query parameters"},
    };
    for (const Case &c : cases) {
        // Accepting the first query shows that its syntax is fine, so a refusal of the second
        // comes from what it adds.
        EXPECT_EQ(refusalOf(c.atLimit), std::nullopt) << c.name;
        const std::optional<RestError> refusal = refusalOf(c.pastLimit);
        ASSERT_TRUE(refusal.has_value()) << c.name;
        EXPECT_EQ(refusal->status, 400) << c.name;
        EXPECT_EQ(refusal->code, QStringLiteral("PGRST100")) << c.name;
        // Status and code are the same for every limit here, so the details are what tell that the
        // intended limit stopped the query.
        EXPECT_EQ(refusal->details.toString(), QStringLiteral("Too many %1 in the query string").arg(c.counted))
            << c.name;
        EXPECT_FALSE(refusal->hint.toString().isEmpty()) << c.name;
    }
}

// Filters are counted as they are read: the refusal comes at the one past the limit, whatever follows it unread.
TEST(RestRequestLimits, FiltersAreRefusedAtTheOnePastTheLimit)
{
    // Each query reaches its fifth filter with more text behind it: the second through a, b and
    // three leaves, the third through five leaves whose closing parenthesis is cut off by
    // chopped(1). The message must say 5 even for 65536 leaves, and the malformed rest must raise
    // no grammar fault.
    const QList<QPair<QString, QString>> queries[] = {
        {{"or", orOf(65536)}},
        {{"a", "eq.1"}, {"b", "eq.2"}, {"or", orOf(3)}, {"c", "not a filter"}},
        {{"or", orOf(5).chopped(1) + QStringLiteral(",not a filter,and(")}},
    };
    for (const auto &query : queries) {
        const std::optional<RestError> refusal = refusalOf(query);
        ASSERT_TRUE(refusal.has_value()) << query.back().second.left(40).toStdString();
        EXPECT_EQ(refusal->message.toStdString(), "The request asks for too much: 5 filters, at most 4 allowed")
            << query.back().second.left(40).toStdString();
    }
}

TEST(RestRequestLimits, TheDefaultsLetRealQueriesThroughAndStopTheKnownAttacks)
{
    const RestLimits defaults;
    const HttpRequest screen =
        get(QStringLiteral("tickets"),
            {{"select", "*,customer:customers(id,name,phones),store:stores(name),items(*,product:products(*))"},
             {"status", "in.(open,waiting,closed)"},
             {"or", "(title.ilike.*schermo*,notes.ilike.*schermo*)"},
             {"order", "created_at.desc"},
             {"limit", "50"}});
    EXPECT_NO_THROW((void)parseApiRequest(screen, QStringLiteral("tickets"), defaults));

    const auto codeOf = [&](const QList<QPair<QString, QString>> &query) -> QString {
        try {
            (void)parseApiRequest(get(QStringLiteral("tickets"), query), QStringLiteral("tickets"), defaults);
        } catch (const RestException &error) {
            return error.error().code;
        }
        return {};
    };
    EXPECT_EQ(codeOf({{"or", orOf(65536)}}), QStringLiteral("PGRST100"));
    // One column followed by 10000 path steps: the length of a single item is bounded too, not
    // just the number of items.
    EXPECT_EQ(codeOf({{"select", QStringLiteral("data") + QString(QStringLiteral("->k")).repeated(10000)}}),
              QStringLiteral("PGRST100"));
}

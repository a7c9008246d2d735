/*
 * Checks how a long read is continued page by page from the last row seen instead of by counting
 * rows. A PageCursor takes its sort keys from a query builder, finds a row's place in that order
 * from the JSON the backend sent, and turns the place into a filter for the rows that follow.
 * Where the order cannot be continued that way, the next page falls back to an offset. The
 * builders have no client behind them, so the tests only build requests and compare their text.
 */
#include "page_cursor.h"
#include "supabase/client.h"
#include "supabase/query_builder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

using namespace supabase;
using namespace supabase::detail;

namespace {

// Takes what follows the question mark and undoes the percent encoding, so the expected queries
// can be written as plain text.
QByteArray queryOf(const QueryBuilder &query)
{
    const QUrl base(QStringLiteral("http://127.0.0.1:1/rest/v1"));
    const QByteArray url = query.buildRequest(base, {}).url.toEncoded(QUrl::FullyEncoded);
    return QUrl::fromPercentEncoding(url.mid(url.indexOf('?') + 1)).toUtf8();
}

// Where the row stands in the cursor's order, the row's JSON text as the backend sends it.
std::optional<Place> placeOfSent(const PageCursor &cursor, const QByteArray &row)
{
    // The cursor gets both the parsed rows and the text they came from. Parsed numbers are
    // doubles, which cannot hold the long digit runs of some cases below, so the exact digits have
    // to come from the text.
    const QByteArray page = '[' + row + ']';
    return cursor.placesOf(QJsonDocument::fromJson(page).array(), page).value(0);
}

// One last-read row and the filter expected after it. The order is a comma-separated list of
// column.direction.nulls terms; an empty "after" means the row gives no usable place.
struct AfterCase
{
    const char *name;
    QString order;
    QByteArray row;
    std::optional<QString> after;
};

// GoogleTest finds this by its name and prints the case's name instead of the struct's raw bytes.
void PrintTo(const AfterCase &c, std::ostream *os)
{
    *os << c.name;
}

class RowsAfterTest : public ::testing::TestWithParam<AfterCase>
{};

// The rows after the last one read, for each direction and place of nulls, and values the filter grammar must take
// literally.
TEST_P(RowsAfterTest, FollowTheOrderTermByTerm)
{
    const AfterCase &c = GetParam();
    QueryBuilder ordered = QueryBuilder(nullptr, QStringLiteral("items")).select();
    // The order as the builder writes it, so that the cursor reads the very text a read sends.
    for (const QString &term : c.order.split(u',')) {
        // For "a.desc.nullsfirst" the parts are the column "a", descending order and nulls first.
        const QStringList parts = term.split(u'.');
        ordered = ordered.order(parts[0], {.ascending = parts[1] == u"asc", .nullsFirst = parts[2] == u"nullsfirst"});
    }
    const PageCursor cursor(ordered);
    const std::optional<Place> place = placeOfSent(cursor, c.row);
    // rowsAfter() needs a place, so a row without one compares as nullopt.
    EXPECT_EQ(place ? std::optional(rowsAfter(cursor.keys(), *place)) : std::nullopt, c.after);
}

// Take a=5, id=7 with a descending and nulls last: after that row come smaller values (a.lt.5),
// then the nulls (a.is.null), and among equal a the larger ids (and(a.eq.5,id.gt.7)). With nulls
// first the null branch goes, since those rows were already read. When the last value is itself
// null and nulls come last, only the tie on id remains. Numbers keep their digits and exponent as
// sent, and texts are quoted. An object value or an absent column gives no place.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowsAfterTest,
    ::testing::Values(
        AfterCase{"key_alone", "id.asc.nullslast", R"({"id": 7})", QStringLiteral("id.gt.7")},
        AfterCase{"descending_nulls_first_value", "a.desc.nullsfirst,id.asc.nullslast", R"({"a": 5, "id": 7})",
                  QStringLiteral("a.lt.5,and(a.eq.5,id.gt.7)")},
        AfterCase{"descending_nulls_last_value", "a.desc.nullslast,id.asc.nullslast", R"({"a": 5, "id": 7})",
                  QStringLiteral("a.lt.5,a.is.null,and(a.eq.5,id.gt.7)")},
        AfterCase{"ascending_nulls_first_null", "a.asc.nullsfirst,id.asc.nullslast", R"({"a": null, "id": 7})",
                  QStringLiteral("a.not.is.null,and(a.is.null,id.gt.7)")},
        AfterCase{"ascending_nulls_last_null", "a.asc.nullslast,id.asc.nullslast", R"({"a": null, "id": 7})",
                  QStringLiteral("and(a.is.null,id.gt.7)")},
        AfterCase{"text_quoted", "name.asc.nullslast,id.asc.nullslast",
                  R"row({"name": "say \"hi\", (x)", "id": "b1c"})row",
                  QStringLiteral("name.gt.\"say \\\"hi\\\", (x)\",name.is.null,"
                                 "and(name.eq.\"say \\\"hi\\\", (x)\",id.gt.\"b1c\")")},
        AfterCase{
            "timestamp_and_flag", "done.asc.nullslast,at.desc.nullslast,id.asc.nullslast",
            R"({"done": false, "at": "2024-05-01T10:00:00.5+00:00", "id": 3})",
            QStringLiteral("done.gt.false,done.is.null,and(done.eq.false,or(at.lt.\"2024-05-01T10:00:00.5+00:00\","
                           "at.is.null,and(at.eq.\"2024-05-01T10:00:00.5+00:00\",id.gt.3)))")},
        AfterCase{"fraction_exact", "price.asc.nullslast,id.asc.nullslast", R"({"price": 0.1, "id": 3})",
                  QStringLiteral("price.gt.0.1,price.is.null,and(price.eq.0.1,id.gt.3)")},
        AfterCase{
            "numbers_of_more_digits_than_a_double_holds", "amount.asc.nullslast,id.asc.nullslast",
            R"({"amount": 12345678901234567890.12345678901234567890, "id": 98765432109876543210})",
            QStringLiteral("amount.gt.12345678901234567890.12345678901234567890,amount.is.null,"
                           "and(amount.eq.12345678901234567890.12345678901234567890,id.gt.98765432109876543210)")},
        AfterCase{"numbers_as_written", "ratio.desc.nullslast,label.asc.nullslast,id.asc.nullslast",
                  R"({"ratio": -1.50E-30, "label": "12.50", "id": 3})",
                  QStringLiteral("ratio.lt.-1.50E-30,ratio.is.null,and(ratio.eq.-1.50E-30,or(label.gt.\"12.50\","
                                 "label.is.null,and(label.eq.\"12.50\",id.gt.3)))")},
        AfterCase{"json_value_not_written", "info.asc.nullslast,id.asc.nullslast", R"({"info": {"k": 1}, "id": 3})",
                  std::nullopt},
        AfterCase{"missing_column", "a.asc.nullslast,id.asc.nullslast", R"({"id": 3})", std::nullopt}),
    [](const ::testing::TestParamInfo<AfterCase> &testCase) { return std::string(testCase.param.name); });

// The filter the caller set (kind=eq.1) and the order stay the same on every page built here; only
// the "or" condition is added to later ones.
TEST(PageCursor, PagesAfterTheFirstAskForTheRowsAfterTheLastOneReadNotForAnOffset)
{
    const QueryBuilder read = QueryBuilder(nullptr, QStringLiteral("items"))
                                  .select()
                                  .eq(QStringLiteral("kind"), 1)
                                  .order(QStringLiteral("name"), {.ascending = true})
                                  .order(QStringLiteral("id"), {.ascending = true});
    const PageCursor cursor(read);
    EXPECT_EQ(queryOf(cursor.firstPage(1000)),
              "select=*&kind=eq.1&order=name.asc.nullslast,id.asc.nullslast&limit=1000");
    // The first page asks for the exact count and later pages ask for none, so the total is
    // requested once.
    EXPECT_EQ(cursor.firstPage(1000).state().count, CountMethod::exact) << "a set that fits one answer ends there";
    const std::optional<Place> last = placeOfSent(cursor, R"({"name": "b", "id": 9})");
    // The 300 rows already read are passed in but do not show up in the query, because the place
    // is known.
    EXPECT_EQ(queryOf(cursor.pageAfter(last, 300, 1000)),
              "select=*&kind=eq.1&order=name.asc.nullslast,id.asc.nullslast&limit=1000"
              "&or=(name.gt.\"b\",name.is.null,and(name.eq.\"b\",id.gt.9))");
    EXPECT_EQ(cursor.pageAfter(last, 300, 1000).state().count, CountMethod::none);
}

TEST(PageCursor, AnOrderNoFilterCanContinueReadsOnByOffset)
{
    const QueryBuilder base = QueryBuilder(nullptr, QStringLiteral("items")).select();
    // Three orders that give no keys: none at all, a column of an embedded table, and a path into
    // a JSON value. The id term in the last two does not help, as the term before it cannot be
    // turned into a filter.
    for (const QueryBuilder &read : {base, base.order(QStringLiteral("stores(name)")).order(QStringLiteral("id")),
                                     base.order(QStringLiteral("info->>k")).order(QStringLiteral("id"))}) {
        const PageCursor cursor(read);
        EXPECT_TRUE(cursor.keys().isEmpty()) << queryOf(read).toStdString();
        // The row does hold an id, yet the page is found by offset=300, the number of rows already
        // read.
        EXPECT_TRUE(queryOf(cursor.pageAfter(placeOfSent(cursor, R"({"id": 9})"), 300, 1000))
                        .endsWith("limit=1000&offset=300"));
    }
}

TEST(PageCursor, AnOrderColumnTheSelectLeavesOutIsAskedAndTakenOffAgain)
{
    // The id in stores(id) belongs to the embedded table, so the top-level id that the order needs
    // is not among the selected columns.
    const QueryBuilder read = QueryBuilder(nullptr, QStringLiteral("items"))
                                  .select(QStringLiteral("tags, stores(id)"))
                                  .order(QStringLiteral("id"), {.ascending = true});
    const PageCursor cursor(read);
    // The missing column is asked for under an alias, _page_key_0, that keeps it apart from the
    // caller's own columns.
    EXPECT_TRUE(queryOf(cursor.firstPage(10)).startsWith("select=tags,stores(id),_page_key_0:id&"));
    // The value 4 is read from the alias, but the filter and the order name the real column id.
    EXPECT_EQ(queryOf(cursor.pageAfter(placeOfSent(cursor, R"({"tags": "x", "_page_key_0": 4})"), 10, 10)),
              "select=tags,stores(id),_page_key_0:id&order=id.asc.nullslast&limit=10&or=(id.gt.4)");
    const QJsonArray rows{QJsonObject{{"tags", "x"}, {"stores", QJsonObject{{"id", 1}}}, {"_page_key_0", 4}}};
    // Only the alias is removed; the embedded table's own id stays.
    EXPECT_EQ(cursor.asAsked(rows), (QJsonArray{QJsonObject{{"tags", "x"}, {"stores", QJsonObject{{"id", 1}}}}}));

    // Here the select names id itself, so no alias is added.
    const PageCursor listed(read.select(QStringLiteral("id,tags")));
    EXPECT_TRUE(queryOf(listed.firstPage(10)).startsWith("select=id,tags&"));
}

} // namespace

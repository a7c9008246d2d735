/*
 * Checks the SQL that the planner builds from a request and a schema cache, without a database.
 * The planning tests take the small schema from sampleCache, parse a request and hand both to
 * planRequest, then look at the statement text, its bound parameters or the code of the refusal.
 * Two rules run through them: names must be known to the cache, and values go in as parameters, so
 * the text and the parameters have to be checked together.
 */
#include "rest/api_request.h"
#include "rest/planner.h"
#include "rest/query_parser.h"
#include "rest/rest_error.h"
#include "rest/sql_builder.h"

#include <gtest/gtest.h>

using namespace korvan::gateway;
using namespace korvan::gateway::rest;

namespace {

SchemaCache sampleCache()
{
    SchemaCache cache;
    Table parents{"parents", {{"id", "bigint"}, {"name", "text"}, {"info", "jsonb"}}, {"id"}, {}};
    Table children{"children",
                   {{"id", "bigint"}, {"parent_id", "bigint"}, {"backup_id", "bigint"}, {"label", "text"}},
                   {"id"},
                   {}};
    cache.tables.insert("parents", parents);
    cache.tables.insert("children", children);
    // Two foreign keys join the same pair of tables, so embedding one in the other needs a hint;
    // without it, children(*) from parents is ambiguous and refused with PGRST201.
    cache.foreignKeys.push_back({"children_parent_fkey", "children", {"parent_id"}, "parents", {"id"}});
    cache.foreignKeys.push_back({"children_backup_fkey", "children", {"backup_id"}, "parents", {"id"}});
    Function touch;
    touch.name = "touch";
    touch.returns = Function::Returns::Void;
    cache.functions.insert(touch.name, touch);
    Function add;
    add.name = "add";
    add.arguments = {{"a", "integer", false}, {"b", "integer", true}};
    cache.functions.insert(add.name, add);
    // Returns rows of parents, so its result can be filtered by that table's columns, such as
    // name. Its argument can be left out: a shape below calls it with just a filter on name.
    Function ranked;
    ranked.name = "ranked";
    ranked.arguments = {{"min_rank", "integer", true}};
    ranked.returnsSet = true;
    ranked.returns = Function::Returns::Composite;
    ranked.resultTable = "parents";
    cache.functions.insert(ranked.name, ranked);
    return cache;
}

ApiRequest request(const QByteArray &method, const QString &path, const QList<QPair<QString, QString>> &query,
                   const QByteArray &body = {})
{
    HttpRequest http;
    http.method = method;
    http.body = body;
    for (const auto &[key, value] : query)
        http.rawQuery +=
            (http.rawQuery.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    return parseApiRequest(http, path);
}

// PostgreSQL refuses a statement with a parameter it cannot place, so every bound value must appear.
void expectEveryParameterUsed(const Plan &plan)
{
    for (qsizetype i = plan.statement.params.size(); i >= 1; --i)
        EXPECT_TRUE(plan.statement.sql.contains('$' + QByteArray::number(i)))
            << "unused $" << i << " in " << plan.statement.sql.toStdString();
}

// Parsing and planning both happen inside the try, so the code may come from either: a select of
// id";drop fails in the grammar with PGRST100, while "id;drop" in quotes parses and then fails as
// an unknown column with 42703.
QString codeOf(const SchemaCache &cache, const QByteArray &method, const QString &path,
               const QList<QPair<QString, QString>> &query, const QByteArray &body)
{
    try {
        (void)planRequest(cache, request(method, path, query, body));
    } catch (const RestException &error) {
        return error.error().code;
    }
    return {};
}

} // namespace

TEST(RestSqlBuilder, NamesAreSchemaQualifiedAndListsAreArrayLiterals)
{
    EXPECT_EQ(qualifiedName("t"), QByteArray("\"public\".\"t\""));
    EXPECT_EQ(qualifiedName("we\"ird"), QByteArray("\"public\".\"we\"\"ird\""));
    // Items are quoted, with a backslash before an inner quote or backslash, so the comma in a,b
    // does not split it in two.
    EXPECT_EQ(arrayLiteral({"a,b", "c\"d", "e\\f"}), QByteArray(R"({"a,b","c\"d","e\\f"})"));
    EXPECT_EQ(arrayLiteral({}), QByteArray("{}"));
}

// The SQL text depends only on the shape of the request: any value yields the text a harmless one does.
TEST(RestSqlBuilder, ValuesNeverReachTheSqlText)
{
    const SchemaCache cache = sampleCache();
    const auto planFor = [&](const QString &value) {
        // Backslashes are doubled before quotes are escaped. In the other order the backslash put
        // before a quote would itself be doubled, and the quote would end the value early.
        const QString quoted = '"' + QString(value).replace('\\', "\\\\").replace('"', "\\\"") + '"';
        return planRequest(cache, request("GET", "parents",
                                          {{"select", "id,kids:children!children_parent_fkey(label)"},
                                           {"name", "eq." + value},
                                           {"or", "(name.like." + quoted + ",id.in.(1,2))"},
                                           {"kids.label", "in.(" + quoted + ")"},
                                           {"info->>" + quoted, "eq.1"},
                                           {"limit", "5"}}));
    };
    const Plan harmless = planFor(QStringLiteral("v"));
    const QString hostile[] = {"x'; drop table parents; --", "$1", "\"name\"", "1) OR (1=1",
                               "' || pg_sleep(10) || '",     "\\"};
    for (const QString &value : hostile) {
        const Plan plan = planFor(value);
        EXPECT_EQ(plan.statement.sql, harmless.statement.sql) << value.toStdString();
        EXPECT_TRUE(plan.statement.params.contains(std::optional<QByteArray>(value.toUtf8()))) << value.toStdString();
    }
    expectEveryParameterUsed(harmless);
}

TEST(RestSqlBuilder, WritesBindTheWholePayload)
{
    const SchemaCache cache = sampleCache();
    const QByteArray body = R"([{"name":"x'); drop table parents; --"},{"name":"b"}])";
    const Plan insert = planRequest(cache, request("POST", "parents", {{"select", "id"}}, body));
    EXPECT_EQ(insert.kind, Plan::Kind::BareMutation);
    EXPECT_TRUE(insert.statement.sql.startsWith("INSERT INTO \"public\".\"parents\""));
    EXPECT_FALSE(insert.statement.sql.contains("drop"));
    // Both rows travel in one parameter, the JSON body, so more rows do not mean more parameters.
    ASSERT_EQ(insert.statement.params.size(), 1);

    ApiRequest update =
        request("PATCH", "parents", {{"id", "eq.1"}, {"order", "id"}, {"limit", "1"}}, R"({"name":"n"})");
    // Set after parsing because the helper takes no headers. A write that returns its rows is
    // planned as Mutation, the insert above, which does not ask for them, as BareMutation.
    update.prefer.returning = ReturnPreference::Representation;
    const Plan patch = planRequest(cache, update);
    EXPECT_EQ(patch.kind, Plan::Kind::Mutation);
    EXPECT_TRUE(patch.statement.sql.contains("pgrst_pick"));
    EXPECT_TRUE(patch.statement.sql.contains("UPDATE \"public\".\"parents\""));

    // Shapes whose filters or payload could be left out of the statement.
    const ApiRequest shapes[] = {
        request("PATCH", "parents", {{"id", "eq.1"}}, "{}"),
        request("PATCH", "parents", {{"id", "eq.1"}, {"order", "id"}, {"limit", "1"}}, "{}"),
        request("PUT", "parents", {{"id", "eq.1"}}, R"({"id":1,"name":"x"})"),
        request("POST", "parents", {{"id", "eq.1"}, {"limit", "3"}}, R"({"name":"x"})"),
        request("DELETE", "parents", {{"id", "eq.1"}, {"order", "id"}, {"limit", "1"}}),
        request("POST", "rpc/touch", {}, "{}"),
        request("GET", "rpc/add", {{"a", "1"}, {"b", "2"}}),
        request("GET", "rpc/ranked", {{"name", "eq.x"}}),
    };
    for (const ApiRequest &shape : shapes)
        expectEveryParameterUsed(planRequest(cache, shape));
}

TEST(RestSqlBuilder, SchemaFaultsHaveTheirCodes)
{
    const SchemaCache cache = sampleCache();
    struct Case
    {
        QByteArray method;
        QString path;
        QList<QPair<QString, QString>> query;
        QByteArray body;
        QString code;
    };
    // Codes follow the step that fails. kids.id names a level that select does not embed
    // (PGRST108), and ordering by children is refused because one parent may have several
    // (PGRST118). PATCH and DELETE without a filter are refused at planning with 21000, and a
    // limit needs an order to say which rows it takes (PGRST109). For PUT the filter must be on
    // the primary key (PGRST105), agree with the body, so id 1 against 2 fails (PGRST115), and
    // come without a limit (PGRST114).
    const Case cases[] = {
        {"GET", "nope", {}, {}, "42P01"},
        {"GET", "parents", {{"select", "nope"}}, {}, "42703"},
        {"GET", "parents", {{"select", "id\";drop"}}, {}, "PGRST100"},
        {"GET", "parents", {{"select", "\"id;drop\""}}, {}, "42703"},
        {"GET", "parents", {{"nope", "eq.1"}}, {}, "42703"},
        {"GET", "parents", {{"order", "nope"}}, {}, "42703"},
        {"GET", "parents", {{"select", "children(*)"}}, {}, "PGRST201"},
        {"GET", "parents", {{"select", "strangers(*)"}}, {}, "PGRST200"},
        {"GET", "parents", {{"kids.id", "eq.1"}}, {}, "PGRST108"},
        {"GET", "children", {{"select", "id,p:parents!children_parent_fkey(id)"}, {"p", "eq.1"}}, {}, "PGRST120"},
        {"GET",
         "parents",
         {{"select", "id,children!children_parent_fkey(id)"}, {"order", "children(id)"}},
         {},
         "PGRST118"},
        {"POST", "parents", {}, R"({"nope":1})", "PGRST204"},
        {"PATCH", "parents", {}, R"({"name":"x"})", "21000"},
        {"DELETE", "parents", {}, {}, "21000"},
        {"DELETE", "parents", {{"id", "gt.1"}, {"limit", "1"}}, {}, "PGRST109"},
        {"PUT", "parents", {{"name", "eq.x"}}, R"({"name":"x"})", "PGRST105"},
        {"PUT", "parents", {{"id", "eq.1"}}, R"({"id":2})", "PGRST115"},
        {"PUT", "parents", {{"id", "eq.1"}, {"limit", "1"}}, R"({"id":1})", "PGRST114"},
        {"POST", "rpc/nothing", {}, "{}", "PGRST202"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(codeOf(cache, c.method, c.path, c.query, c.body), c.code) << c.path.toStdString();
}

TEST(RestSqlBuilder, RelationshipsResolveByTableConstraintOrColumn)
{
    const SchemaCache cache = sampleCache();
    const auto resolve = [&](const QString &origin, const QString &relation, const QString &hint) {
        return std::get<Relationship>(cache.relationship(origin, relation, hint));
    };
    // A foreign key can be reached by its column, by the table with a column as hint, or by the
    // constraint's own name; from the child's side it leads to one row.
    EXPECT_EQ(resolve("children", "parent_id", {}).foreignKey.name, QStringLiteral("children_parent_fkey"));
    EXPECT_EQ(resolve("children", "parents", "backup_id").foreignKey.name, QStringLiteral("children_backup_fkey"));
    EXPECT_TRUE(resolve("children", "children_backup_fkey", {}).toOne);
    const Relationship toMany = resolve("parents", "children", "children_parent_fkey");
    EXPECT_FALSE(toMany.toOne);
    // Pairs run from the origin to the related table: parents.id first, then children.parent_id.
    EXPECT_EQ(toMany.joinColumns(), (QList<QPair<QString, QString>>{{"id", "parent_id"}}));
}

// A function's query string is parsed only once its arguments are known, and is held to the same limits.
TEST(RestSqlBuilder, AFunctionsQueryStringKeepsToTheRequestLimits)
{
    const SchemaCache cache = sampleCache();
    // min_rank is an argument and not a filter, so the three leaves of the tree are the whole
    // filter count.
    ApiRequest call = request("GET", "rpc/ranked", {{"min_rank", "1"}, {"or", "(id.eq.1,id.eq.2,id.eq.3)"}});
    EXPECT_NO_THROW((void)planRequest(cache, call));
    // Changing the limit on an already parsed request works because planRequest reads the query
    // string of a function call itself; three filters against two are then refused.
    call.limits.filters = 2;
    try {
        (void)planRequest(cache, call);
        ADD_FAILURE() << "three filters passed a limit of two";
    } catch (const RestException &error) {
        EXPECT_EQ(error.error().code, QStringLiteral("PGRST100"));
        EXPECT_EQ(error.error().status, 400);
    }
}

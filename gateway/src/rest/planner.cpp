/*
 * Turns a parsed ApiRequest into a single SQL statement with bound parameters, plus what is needed
 * to interpret its result. Requests for a table become a read or a mutation, and function calls
 * are first matched to a signature and then read like a table when they return rows. SqlBuilder is
 * shared by all parts of one statement: it hands out aliases and collects bound values, so its
 * parameters are taken only after the whole text is built. Names from the request are checked
 * against the schema cache before they are quoted into the text of a write, and paging is settled
 * before the builder sees the query.
 */
#include "rest/planner.h"

#include "rest/query_parser.h"
#include "rest/request_limits.h"
#include "rest/rest_error.h"
#include "rest/sql_builder.h"

#include <QJsonDocument>

#include <algorithm>
#include <limits>

namespace korvan::gateway::rest {

namespace {

// The read of one source: total rows when counted, rows on this page and the page as JSON.
PgStatement readStatement(SqlBuilder &builder, const LevelSql &root, const QByteArray &from, bool count,
                          const QString &scalarColumn)
{
    // The total repeats the source and the filters but not the limit, so it counts past the page.
    // Without a count the column stays, as a typed NULL, and the result keeps its shape.
    const QByteArray total = count ? "(SELECT pg_catalog.count(*)" + from + root.whereClause() + ')' : "NULL::bigint";
    // Naming the column makes the page a list of bare values, [1,2], where whole rows would give a
    // list of objects.
    const QByteArray element = scalarColumn.isEmpty() ? "_t" : "_t." + quoteIdentifier(scalarColumn);
    QByteArray sql = "SELECT " + total + ", pg_catalog.count(*), coalesce(json_agg(" + element +
                     "), '[]')::text FROM (SELECT " + root.select + from + root.whereClause() + root.order +
                     root.limit + ") _t";
    return {sql, builder.takeParams()};
}

// The root page of a read holds at most maxRows rows, whatever it asked: the rest are left out without an
// error, and Content-Range tells the page that came.
void capRootPage(QueryParams &query, const RestLimits &limits)
{
    // Zero or a negative maximum means no cap.
    if (limits.maxRows <= 0)
        return;
    LevelParams &root = query.levels[{}];
    // With a maximum of 1000, a limit of 5000 or none at all becomes 1000, while a limit of 20
    // stays 20.
    root.limit = std::min<qint64>(root.limit.value_or(limits.maxRows), limits.maxRows);
}

// The Range header narrows the root page unless limit/offset already say which page, and the cap comes after. A
// range as long as the largest count is the rest of the set: its length would not fit one.
void pageByRange(QueryParams &query, const ApiRequest &request)
{
    LevelParams &root = query.levels[{}];
    if (request.rangeFrom && !root.limit && !root.offset) {
        // Range 10-19 gives offset 10 and limit 10, as both ends are included. An open range sets
        // only the offset, leaving the length to the cap.
        root.offset = *request.rangeFrom;
        if (request.rangeTo && *request.rangeTo - *request.rangeFrom < std::numeric_limits<qint64>::max())
            root.limit = *request.rangeTo - *request.rangeFrom + 1;
    }
    capRootPage(query, request.limits);
}

QueryParams withRange(const ApiRequest &request)
{
    QueryParams query = request.query;
    pageByRange(query, request);
    // Indexing the root level in pageByRange creates an entry even when there is nothing to store.
    // One that still equals the default is taken out, so that the query does not carry a level
    // nobody asked for.
    if (query.levels.value({}) == LevelParams{})
        query.levels.remove({});
    return query;
}

Plan planRead(const SchemaCache &cache, const Table &table, const ApiRequest &request)
{
    const QueryParams query = withRange(request);
    SqlBuilder builder(cache, query);
    const QByteArray alias = builder.nextAlias();
    const LevelSql root = builder.level(table, alias, query.select, {});
    builder.checkAllLevelsUsed();
    Plan plan;
    plan.statement =
        readStatement(builder, root, " FROM " + qualifiedName(table.name) + ' ' + alias, request.prefer.count, {});
    // The offset is kept beside the statement, whose rows do not show where in the whole set the
    // page begins; it is 0 when none was asked.
    plan.offset = query.levels.value({}).offset.value_or(0);
    return plan;
}

// An explicit `columns` list wins, and payload keys outside it are then ignored. Otherwise the
// first row speaks for all, which works because parsePayload has refused lists whose objects
// differ in keys. An empty list of rows gives no columns.
QStringList payloadColumns(const Table &table, const ApiRequest &request)
{
    QStringList columns =
        request.query.columns.value_or(request.rows.isEmpty() ? QStringList() : request.rows.first().toObject().keys());
    for (const QString &column : columns) {
        if (!table.column(column))
            throw RestException(errors::unknownColumn(column, table.name));
    }
    return columns;
}

QString filterValueText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // A lone value is wrapped in an array to be serialized and the brackets are cut off again: 5
    // becomes "[5]" and then "5", true becomes "true". Strings take the branch above, so they come
    // without quotes.
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// PUT names exactly one row by its primary key; the payload must agree with the filters.
void checkPut(const Table &table, const ApiRequest &request)
{
    // The root level is copied, with a default one standing in when the query has none; the filter
    // list is then empty and the comparison with the key fails below.
    const LevelParams root = request.query.levels.value({});
    if (root.limit || root.offset)
        throw RestException(errors::putLimits());
    QStringList filtered;
    for (const Condition &condition : root.conditions) {
        // Only a plain, non-negated equality on a whole column counts; a quantifier or a path into
        // a JSON value could match more than one row.
        if (condition.kind != Condition::Kind::Filter || condition.operation.negated ||
            condition.operation.op != Operator::Eq || condition.operation.quantifier != Quantifier::None ||
            !condition.field.path.isEmpty())
            throw RestException(errors::putFilters());
        filtered.append(condition.field.name);
    }
    // Both lists are sorted copies, so filters may come in any order. Repeating a filter makes the
    // lists differ in length, so it is refused, as are a table without a primary key and
    // conditions on further levels.
    QStringList sortedKey = table.primaryKey;
    sortedKey.sort();
    filtered.sort();
    if (table.primaryKey.isEmpty() || filtered != sortedKey || request.query.levels.size() > 1)
        throw RestException(errors::putFilters());
    if (request.payloadIsArray || request.rows.size() != 1)
        throw RestException(errors::putPayload());
    const QJsonObject row = request.rows.first().toObject();
    // Values are compared as text: id=eq.5 agrees with both {"id":5} and {"id":"5"}, while a
    // payload without id is refused.
    for (const Condition &condition : root.conditions) {
        if (!row.contains(condition.field.name) ||
            filterValueText(row.value(condition.field.name)) != condition.operation.value)
            throw RestException(errors::putPayload());
    }
}

// Sends all rows as one JSON parameter that PostgreSQL unpacks, so the text depends on the columns
// and not on the number of rows. json_populate_record converts each value to its column's type.
// For an upsert the conflict clause is added at the end.
QByteArray insertStatement(SqlBuilder &builder, const Table &table, const QByteArray &alias, const ApiRequest &request)
{
    const QStringList columns = payloadColumns(table, request);
    const QByteArray payload = builder.bind(QJsonDocument(request.rows).toJson(QJsonDocument::Compact));
    QByteArrayList targets;
    QByteArrayList values;
    // Without a `columns` list each row has the same keys as the first, so no listed column can be
    // missing and the preference has nothing to do.
    const bool missingDefault = request.prefer.missingDefault && request.query.columns.has_value();
    for (const QString &column : columns) {
        targets.append(quoteIdentifier(column));
        const QByteArray value = "_r." + quoteIdentifier(column);
        if (!missingDefault) {
            values.append(value);
            continue;
        }
        // The test is for the key's presence, not for a null value: with columns a and b,
        // {"a":null} stores NULL in a and the default in b. The default expression comes from the
        // schema cache and goes in as SQL text; a column without one gets NULL.
        const QString defaultExpr = table.column(column)->defaultExpr;
        values.append("CASE WHEN (_j.v::jsonb) ? " + builder.bind(column.toUtf8()) + " THEN " + value + " ELSE " +
                      (defaultExpr.isEmpty() ? QByteArray("NULL") : defaultExpr.toUtf8()) + " END");
    }
    // With no columns both lists are left out, and PostgreSQL fills each row with defaults: a body
    // of {} inserts one such row, while [] has no elements and inserts none.
    QByteArray sql = "INSERT INTO " + qualifiedName(table.name) + " AS " + alias +
                     (targets.isEmpty() ? QByteArray() : " (" + targets.join(", ") + ')') + " SELECT " +
                     values.join(", ") + " FROM json_array_elements(" + payload +
                     "::json) _j(v) CROSS JOIN LATERAL json_populate_record(NULL::" + qualifiedName(table.name) +
                     ", _j.v) _r";
    if (request.action != Action::Upsert)
        return sql;
    // PUT goes by the primary key even when the request names other conflict columns, as checkPut
    // has tied its filters to that key.
    QStringList conflict =
        request.put || request.query.onConflict.isEmpty() ? table.primaryKey : request.query.onConflict;
    QByteArrayList conflictTargets;
    for (const QString &column : conflict) {
        if (!table.column(column))
            throw RestException(errors::undefinedColumn(column, table.name));
        conflictTargets.append(quoteIdentifier(column));
    }
    sql += " ON CONFLICT";
    if (!conflictTargets.isEmpty())
        sql += " (" + conflictTargets.join(", ") + ')';
    // PUT replaces an existing row whatever resolution was preferred. DO UPDATE needs at least one
    // assignment, so without columns the clause falls back to DO NOTHING.
    const bool merge = request.put || request.prefer.resolution == Resolution::MergeDuplicates;
    if (!merge || targets.isEmpty())
        return sql + " DO NOTHING";
    QByteArrayList assignments;
    for (const QByteArray &target : targets)
        assignments.append(target + " = EXCLUDED." + target);
    return sql + " DO UPDATE SET " + assignments.join(", ");
}

// Builds the INSERT, UPDATE or DELETE first and then decides how much to wrap around it: the bare
// statement when the client wants nothing back, otherwise a CTE whose returned rows feed the
// counts, the body and the location.
Plan planMutation(const SchemaCache &cache, const Table &table, const ApiRequest &request)
{
    const bool inserting = request.action == Action::Insert || request.action == Action::Upsert;
    if (request.put)
        checkPut(table, request);
    // An insert has no rows to filter or page; what PUT named is checked above. Unused bound values would
    // leave PostgreSQL guessing their types.
    QueryParams query = request.query;
    if (inserting)
        query.levels.remove({});
    SqlBuilder builder(cache, query);
    const QByteArray alias = builder.nextAlias();
    const LevelSql root = builder.level(table, alias, query.select, {});
    builder.checkAllLevelsUsed();
    const QByteArray source = qualifiedName(table.name) + " AS " + alias;

    QByteArrayList ctes;
    QByteArray mutation;
    if (inserting) {
        mutation = insertStatement(builder, table, alias, request);
    } else {
        const QByteArray verb = request.action == Action::Update ? "UPDATE" : "DELETE";
        // An update or delete for which the builder knows no condition is refused, so forgetting
        // the filter does not change the whole table.
        if (!builder.hasAnyCondition())
            throw RestException(errors::missingWhere(verb));
        QByteArray where = root.whereClause();
        // UPDATE and DELETE have no LIMIT in PostgreSQL, so a CTE first picks the rows by their
        // physical address, ctid, and the statement then works on those alone. The order is
        // required because a limit without one would pick arbitrary rows.
        if (!root.limit.isEmpty()) {
            if (root.order.isEmpty())
                throw RestException(errors::limitWithoutOrder());
            ctes.append("pgrst_pick AS (SELECT " + alias + ".ctid FROM " + source + where + root.order + root.limit +
                        ')');
            where = " WHERE " + alias + ".ctid IN (SELECT ctid FROM pgrst_pick)";
        }
        if (request.action == Action::Delete) {
            mutation = "DELETE FROM " + source + where;
        } else {
            const QStringList columns = payloadColumns(table, request);
            QByteArrayList assignments;
            for (const QString &column : columns)
                assignments.append(quoteIdentifier(column) + " = _r." + quoteIdentifier(column));
            if (assignments.isEmpty()) {
                // Nothing to set: a statement of the same shape that touches no row.
                const QByteArray first = quoteIdentifier(table.columns.front().name);
                // The original conditions stay in the text although no row can match, because
                // their values are already bound and each needs its place in the statement.
                mutation = "UPDATE " + source + " SET " + first + " = " + alias + '.' + first + where +
                           (where.isEmpty() ? " WHERE false" : " AND false");
            } else {
                // parsePayload refuses lists for an update, so the first row is the only one.
                const QByteArray payload =
                    builder.bind(QJsonDocument(request.rows.first().toObject()).toJson(QJsonDocument::Compact));
                mutation = "UPDATE " + source + " SET " + assignments.join(", ") +
                           " FROM json_populate_record(NULL::" + qualifiedName(table.name) + ", " + payload +
                           "::json) _r" + where;
            }
        }
    }

    Plan plan;
    const ReturnPreference returning = request.prefer.returning;
    // An upsert always needs its rows back, to tell whether something was inserted or only
    // updated. A singular request needs them for the count and the body.
    const bool needRows = returning != ReturnPreference::Minimal || request.prefer.count || request.singular ||
                          request.action == Action::Upsert;
    const QByteArray with = ctes.isEmpty() ? QByteArray() : "WITH " + ctes.join(", ") + ' ';
    if (!needRows) {
        plan.kind = Plan::Kind::BareMutation;
        plan.statement = {with + mutation, builder.takeParams()};
        return plan;
    }
    // The mutation goes after pgrst_pick, which it may refer to. A freshly inserted row has an
    // xmax of 0, while one updated through ON CONFLICT does not, which is how the two are told
    // apart; plain updates and deletes insert nothing and report false.
    ctes.append("pgrst_mut AS (" + mutation + " RETURNING " + alias + ".*, " +
                (inserting ? "(" + alias + ".xmax = 0)" : QByteArray("false")) + " AS pgrst_inserted)");
    // The rows are read under the alias the level was built with, so its select and order fit
    // unchanged. The filters are left out on purpose: after a PATCH on status=eq.new that sets
    // status to done, the changed rows would no longer match.
    const QByteArray body = returning == ReturnPreference::Representation || request.singular
                                ? "(SELECT coalesce(json_agg(_t), '[]')::text FROM (SELECT " + root.select +
                                      " FROM pgrst_mut " + alias + root.order + ") _t)"
                                : QByteArray("NULL");
    QByteArrayList keyColumns;
    for (const QString &column : table.primaryKey)
        keyColumns.append(alias + '.' + quoteIdentifier(column));
    // Gives the key of one returned row as an object such as {"id":7}, and NULL when the table has
    // no primary key or the client did not ask for headers only.
    const QByteArray location = returning == ReturnPreference::HeadersOnly && !keyColumns.isEmpty()
                                    ? "(SELECT row_to_json(_l)::text FROM (SELECT " + keyColumns.join(", ") +
                                          " FROM pgrst_mut " + alias + " LIMIT 1) _l)"
                                    : QByteArray("NULL");
    plan.kind = Plan::Kind::Mutation;
    // The result is one row even when nothing was touched: the number of rows, whether some row
    // was inserted, the body and the location. bool_or over no rows is NULL, hence the coalesce to
    // false.
    plan.statement = {
        "WITH " + ctes.join(", ") +
            " SELECT (SELECT pg_catalog.count(*) FROM pgrst_mut), (SELECT coalesce(bool_or(pgrst_inserted), "
            "false) FROM pgrst_mut), " +
            body + ", " + location,
        builder.takeParams()};
    return plan;
}

bool isJsonType(const QString &type)
{
    return type == u"json" || type == u"jsonb";
}

// Picks the function whose parameters the given names satisfy, or the one taking the whole body as json.
const Function *chooseFunction(const QList<Function> &candidates, const QStringList &given, bool wholeBody)
{
    // The first candidate that fits wins, so the order of the list decides between overloads that
    // accept the same names.
    for (const Function &function : candidates) {
        if (wholeBody && function.arguments.size() == 1 && function.arguments.front().name.isEmpty() &&
            isJsonType(function.arguments.front().type))
            return &function;
        // The fit goes both ways: given names must be parameters, and parameters without a default
        // must be given. With a required and b defaulted, {a} and {a, b} fit, but {b} and {a, c}
        // do not.
        bool fits = true;
        for (const QString &name : given)
            fits = fits && std::any_of(function.arguments.begin(), function.arguments.end(),
                                       [&](const Argument &argument) { return argument.name == name; });
        for (const Argument &argument : function.arguments)
            fits = fits && (argument.hasDefault || given.contains(argument.name));
        if (fits)
            return &function;
    }
    return nullptr;
}

// Matches the request to one overload, passes its arguments by name from a single JSON parameter,
// and shapes the statement by what the function returns. A void or single scalar result needs no
// level; other results go through the same level and page building as a table read.
Plan planCall(const SchemaCache &cache, const ApiRequest &request)
{
    const QList<Function> candidates = cache.functions.values(request.target);
    const bool viaQuery = request.method != "POST";
    // The overload is not chosen yet, so the names of all candidates are gathered to tell
    // arguments from filters in the query string. For a POST the set stays empty, as its arguments
    // come in the body.
    QSet<QString> argumentNames;
    for (const Function &function : candidates) {
        for (const Argument &argument : function.arguments)
            argumentNames.insert(argument.name);
    }
    QueryReading reading{.maxFilters = request.limits.filters};
    QueryParams query = parseQuery(request.queryItems, viaQuery ? argumentNames : QSet<QString>{}, reading);
    enforceRequestLimits(query, request.limits);
    QJsonObject arguments = request.arguments;
    for (const auto &[name, value] : query.arguments)
        arguments.insert(name, value);
    const Function *function = chooseFunction(candidates, arguments.keys(), !viaQuery);
    if (!function)
        throw RestException(errors::unknownFunction(request.target, arguments.keys()));
    // Only a set has pages: for a function with a single result neither the Range header nor the
    // row cap applies.
    if (function->returnsSet)
        pageByRange(query, request);

    SqlBuilder builder(cache, query);
    // The arguments travel as one JSON parameter, bound only when some argument uses it.
    const bool wholeBody = function->arguments.size() == 1 && function->arguments.front().name.isEmpty();
    QByteArray payload;
    if (wholeBody || !arguments.isEmpty())
        payload = builder.bind(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    QByteArrayList passed;
    if (wholeBody) {
        passed.append(payload + "::" + function->arguments.front().type.toUtf8());
    } else {
        for (const Argument &argument : function->arguments) {
            // An argument not given is left out of the call, so PostgreSQL applies its default;
            // chooseFunction has made sure that it has one.
            if (!arguments.contains(argument.name))
                continue;
            const QByteArray name = quoteIdentifier(argument.name);
            // For an integer argument a and a payload bound as $1, this passes a := (SELECT _a.a
            // FROM json_to_record($1::json) AS _a(a integer)), so the value is converted to the
            // declared type.
            passed.append(name + " := (SELECT _a." + name + " FROM json_to_record(" + payload + "::json) AS _a(" +
                          name + ' ' + argument.type.toUtf8() + "))");
        }
    }
    const QByteArray call = qualifiedName(function->name) + '(' + passed.join(", ") + ')';

    Plan plan;
    plan.readOnly = viaQuery;
    if (function->returns == Function::Returns::Void) {
        plan.kind = Plan::Kind::Void;
        plan.statement = {"SELECT " + call, builder.takeParams()};
        return plan;
    }
    if (function->returns == Function::Returns::Scalar && !function->returnsSet) {
        plan.kind = Plan::Kind::Scalar;
        // to_json turns a scalar of whatever type into valid JSON, quoting text and leaving
        // numbers bare.
        plan.statement = {"SELECT to_json(" + call + ")::text", builder.takeParams()};
        return plan;
    }
    // Rows of a function read like rows of a table: select, filters, order and paging apply.
    const bool scalarRows = function->returns == Function::Returns::Scalar;
    // Stands in for a table when the result type is not one the cache knows. The reference chosen
    // below may point to it, so it must live until the statement is built.
    Table pseudo{function->name, function->resultColumns, {}, {}};
    if (scalarRows)
        pseudo.columns = {Column{function->name, {}, {}}};
    const Table *rowType = cache.table(function->resultTable);
    const Table &table = rowType ? *rowType : pseudo;
    const QByteArray alias = builder.nextAlias();
    // For scalar rows the alias also names the single column after the function, matching the
    // pseudo column above and the name readStatement uses to unwrap the values.
    const QByteArray from =
        " FROM " + call + ' ' + alias + (scalarRows ? '(' + quoteIdentifier(function->name) + ')' : QByteArray());
    const LevelSql root = builder.level(table, alias, query.select, {});
    builder.checkAllLevelsUsed();
    plan.statement = readStatement(builder, root, from, request.prefer.count, scalarRows ? function->name : QString());
    plan.offset = query.levels.value({}).offset.value_or(0);
    // A function that returns one row still reads as a list of rows here; this flag records that
    // the result is a single object.
    plan.objectResult = !function->returnsSet;
    return plan;
}

} // namespace

Plan planRequest(const SchemaCache &cache, const ApiRequest &request)
{
    Plan plan;
    if (request.action == Action::Call) {
        plan = planCall(cache, request);
    } else {
        // Only table requests look up their target here; planCall finds functions by itself, as
        // one name may have several overloads.
        const Table *table = cache.table(request.target);
        if (!table)
            throw RestException(errors::unknownRelation(request.target));
        plan = request.action == Action::Read ? planRead(cache, *table, request) : planMutation(cache, *table, request);
    }
    // Values are always bound, so the text is the same for every request of one shape: a client repeating a
    // kind of request finds its statement already parsed, and after a few runs planned, on the connection.
    plan.statement.reusable = true;
    return plan;
}

} // namespace korvan::gateway::rest

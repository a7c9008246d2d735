/*
 * Reads the tables, keys and functions of the `public` schema from PostgreSQL's catalog into one
 * SchemaCache and answers lookups against it. loadSchemaCache runs three queries, and
 * buildSchemaCache consumes their results by position, columns first, because primary and unique
 * keys are attached only to tables that the column rows have already created. Result fields are
 * also read by index, so a change to a SELECT list must be matched in the code reading it. Foreign
 * keys stay in a flat list, which SchemaCache::relationship scans from both ends to find how one
 * table reaches another.
 */
#include "rest/schema_cache.h"

#include "db/transaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace korvan::gateway::rest {

namespace {

// A default is printed without naming its table (a default cannot refer to columns, so it reads the same): given
// the table, PostgreSQL 15 opens it first, and the whole read would wait behind any lock held on any one table.
// Generated columns, whose expressions do refer to columns, never reach that branch.
const char *const kColumnsQuery = R"SQL(
SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod),
       CASE WHEN a.attgenerated <> '' THEN ''
            WHEN a.attidentity <> '' THEN format('nextval(%L::regclass)',
                                                 pg_get_serial_sequence(format('%I.%I', n.nspname, c.relname), a.attname))
            ELSE coalesce(pg_get_expr(d.adbin, 0), '') END
FROM pg_class c
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum
WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'm', 'f', 'p')
ORDER BY c.relname, a.attnum)SQL";

// conkey and confkey hold attribute numbers; WITH ORDINALITY keeps them in key order, so entry i
// of the first list pairs with entry i of the second, which Relationship::joinColumns relies on.
// The joins to the referenced table are LEFT because primary and unique constraints have none and
// would otherwise vanish. Foreign keys that point outside `public` are left out, as their target
// could not be found in the cache.
const char *const kConstraintsQuery = R"SQL(
SELECT con.conname, con.contype, c.relname,
       array_to_json(ARRAY(SELECT a.attname FROM unnest(con.conkey) WITH ORDINALITY k(num, ord)
                           JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.num ORDER BY k.ord)),
       coalesce(fc.relname, ''),
       coalesce(array_to_json(ARRAY(SELECT a.attname FROM unnest(con.confkey) WITH ORDINALITY k(num, ord)
                           JOIN pg_attribute a ON a.attrelid = con.confrelid AND a.attnum = k.num ORDER BY k.ord)), '[]')
FROM pg_constraint con
JOIN pg_class c ON c.oid = con.conrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
LEFT JOIN pg_class fc ON fc.oid = con.confrelid
LEFT JOIN pg_namespace fn ON fn.oid = fc.relnamespace
WHERE n.nspname = 'public' AND con.contype IN ('p', 'u', 'f')
  AND (con.contype <> 'f' OR fn.nspname = 'public')
ORDER BY con.conname)SQL";

// proallargtypes is NULL when a function has input arguments only, hence the fallback to
// proargtypes; names and modes can be NULL too and become empty lists. The name, mode and type
// lists are parallel, so each must keep its order. The prokind filter leaves out procedures,
// aggregates and window functions. Overloads come as separate rows.
const char *const kFunctionsQuery = R"SQL(
SELECT p.proname, p.proretset, rt.typtype, rt.oid = 'void'::regtype,
       coalesce(array_to_json(p.proargnames), '[]'), coalesce(array_to_json(p.proargmodes), '[]'),
       array_to_json(ARRAY(SELECT format_type(x, NULL)
                           FROM unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) WITH ORDINALITY u(x, o) ORDER BY o)),
       p.pronargdefaults,
       coalesce((SELECT json_agg(json_build_array(a.attname, format_type(a.atttypid, a.atttypmod)) ORDER BY a.attnum)
                 FROM pg_attribute a WHERE rt.typtype = 'c' AND a.attrelid = rt.typrelid AND a.attnum > 0
                   AND NOT a.attisdropped), '[]'),
       coalesce((SELECT c.relname FROM pg_class c JOIN pg_namespace cn ON cn.oid = c.relnamespace
                 WHERE c.oid = rt.typrelid AND cn.nspname = 'public' AND c.relkind IN ('r', 'v', 'm', 'p')), '')
FROM pg_proc p
JOIN pg_namespace n ON n.oid = p.pronamespace
JOIN pg_type rt ON rt.oid = p.prorettype
WHERE n.nspname = 'public' AND p.prokind = 'f'
ORDER BY p.proname, p.oid)SQL";

QString text(const PgResult &result, int row, int column)
{
    return QString::fromUtf8(result.value(row, column));
}

// Text that is empty or not a JSON array gives an empty array, not an error.
QJsonArray jsonArray(const PgResult &result, int row, int column)
{
    return QJsonDocument::fromJson(result.value(row, column)).array();
}

// An element that is not a string becomes an empty string instead of being skipped, so positions
// still match the parallel lists.
QStringList strings(const QJsonArray &array)
{
    QStringList out;
    for (const QJsonValue &value : array)
        out.append(value.toString());
    return out;
}

// Splits the parallel name, mode and type lists into arguments and result columns. For f(a
// integer, OUT b text) the modes are i and o, so `a` becomes an argument and `b` a result column.
void addFunction(SchemaCache &cache, const PgResult &rows, int row)
{
    Function function;
    function.name = text(rows, row, 0);
    function.returnsSet = rows.value(row, 1) == "t";
    const bool composite = rows.value(row, 2) == "c";
    const bool isVoid = rows.value(row, 3) == "t";
    const QStringList names = strings(jsonArray(rows, row, 4));
    const QStringList modes = strings(jsonArray(rows, row, 5));
    const QStringList types = strings(jsonArray(rows, row, 6));
    const int defaults = rows.value(row, 7).toInt();
    for (qsizetype i = 0; i < types.size(); ++i) {
        // PostgreSQL stores no modes when every argument is a plain input, and no names when none
        // is named, so a list shorter than the types is normal here.
        const QString mode = i < modes.size() ? modes.at(i) : QStringLiteral("i");
        const QString name = i < names.size() ? names.at(i) : QString();
        // OUT, TABLE and INOUT entries describe the result; INOUT (`b`) is also an input and so
        // passes both tests.
        if (mode == u"o" || mode == u"t" || mode == u"b")
            function.resultColumns.push_back({name, types.at(i), {}});
        if (mode == u"i" || mode == u"b" || mode == u"v")
            function.arguments.push_back({name, types.at(i), false});
    }
    // PostgreSQL allows defaults only on the trailing input arguments and stores just their
    // number, so they are marked from the end: with three arguments and two defaults, indexes 2
    // and 1 are marked and 0 stays required.
    for (int i = 0; i < defaults && i < int(function.arguments.size()); ++i)
        function.arguments[function.arguments.size() - 1 - i].hasDefault = true;
    // A named row type brings its columns from its own attributes, each a [name, type] pair, not
    // from the argument lists.
    if (composite) {
        for (const QJsonValue &attribute : jsonArray(rows, row, 8))
            function.resultColumns.push_back(
                {attribute.toArray().at(0).toString(), attribute.toArray().at(1).toString(), {}});
    }
    function.resultTable = text(rows, row, 9);
    // Any known result column makes the function Composite, even a single OUT parameter. A
    // function returning a bare `record` without OUT columns has none and therefore counts as
    // Scalar.
    function.returns =
        isVoid ? Function::Returns::Void
               : (!function.resultColumns.empty() ? Function::Returns::Composite : Function::Returns::Scalar);
    // The multimap keeps overloads side by side under the same name instead of replacing one with
    // the next.
    cache.functions.insert(function.name, function);
}

} // namespace

// The match is exact and case-sensitive. The pointer leads into `columns`, so it is good only
// while the table lives and that vector is unchanged.
const Column *Table::column(const QString &columnName) const
{
    for (const Column &candidate : columns) {
        if (candidate.name == columnName)
            return &candidate;
    }
    return nullptr;
}

// For orders.customer_id referencing customers.id, the pair is (customer_id, id) when starting
// from orders and (id, customer_id) when starting from customers. Both column lists must be
// equally long, since one index walks both.
QList<QPair<QString, QString>> Relationship::joinColumns() const
{
    QList<QPair<QString, QString>> pairs;
    for (qsizetype i = 0; i < foreignKey.columns.size(); ++i) {
        if (forward)
            pairs.append({foreignKey.columns.at(i), foreignKey.targetColumns.at(i)});
        else
            pairs.append({foreignKey.targetColumns.at(i), foreignKey.columns.at(i)});
    }
    return pairs;
}

// The pointer is into the map, so a caller has to keep the cache alive while using it; an unknown
// name gives nullptr.
const Table *SchemaCache::table(const QString &name) const
{
    const auto found = tables.constFind(name);
    return found == tables.constEnd() ? nullptr : &found.value();
}

// Collects the foreign keys that match in either direction, narrows them by the hint, and succeeds
// only when exactly one is left. A key from a table to itself is tested in both directions: naming
// its column picks the many-to-one side, while naming the table matches both and is ambiguous.
std::variant<Relationship, RestError> SchemaCache::relationship(const QString &origin, const QString &relation,
                                                                const QString &hint) const
{
    std::vector<Relationship> candidates;
    for (const ForeignKey &key : foreignKeys) {
        // Many-to-one: the key sits on the origin.
        if (key.table == origin) {
            // A column name identifies a key only when the key has that single column; a key over
            // several columns is reached by table or constraint name.
            const bool byName = key.targetTable == relation || key.name == relation ||
                                (key.columns.size() == 1 && key.columns.first() == relation);
            if (byName)
                candidates.push_back({key, true, true, origin, key.targetTable});
        }
        // One-to-many (one-to-one when the key columns are unique on the target side).
        if (key.targetTable == origin && (key.table == relation || key.name == relation)) {
            // If profiles.user_id references users and is also the primary key of profiles, a user
            // has at most one profile and the embed is an object, not an array. The lists are
            // compared whole, so a unique key over (user_id, kind) does not make user_id alone
            // unique.
            const Table *target = table(key.table);
            bool unique = target && target->primaryKey == key.columns;
            for (const QStringList &uniqueKey : target ? target->uniqueKeys : QList<QStringList>{})
                unique = unique || uniqueKey == key.columns;
            candidates.push_back({key, false, unique, origin, key.table});
        }
    }
    if (!hint.isEmpty()) {
        // A hint may be the constraint's name or, for a single-column key, the column at either
        // end. Keys over several columns can be told apart by constraint name only.
        std::erase_if(candidates, [&](const Relationship &candidate) {
            const ForeignKey &key = candidate.foreignKey;
            const bool column =
                key.columns.size() == 1 && (key.columns.first() == hint || key.targetColumns.first() == hint);
            return key.name != hint && !column;
        });
    }
    if (candidates.size() == 1)
        return candidates.front();
    if (candidates.empty())
        return errors::noRelationship(origin, relation);

    // Several keys fit, so the error lists each one and offers it in the `relation!constraint`
    // form, which the hint filter above accepts when the request is repeated.
    QJsonArray details;
    QStringList suggestions;
    for (const Relationship &candidate : candidates) {
        const ForeignKey &key = candidate.foreignKey;
        const QString cardinality =
            candidate.forward ? QStringLiteral("many-to-one")
                              : (candidate.toOne ? QStringLiteral("one-to-one") : QStringLiteral("one-to-many"));
        details.append(QJsonObject{
            {"cardinality", cardinality},
            {"embedding", QStringLiteral("%1 with %2").arg(origin, candidate.target)},
            {"relationship",
             QStringLiteral("%1 using %2(%3) and %4(%5)")
                 .arg(key.name, key.table, key.columns.join(u", "), key.targetTable, key.targetColumns.join(u", "))},
        });
        suggestions.append(QStringLiteral("'%1!%2'").arg(relation, key.name));
    }
    // Both values go into one arg() call, so a `%1` inside a name is not taken for a placeholder.
    return errors::ambiguousEmbed(origin, relation, details,
                                  QStringLiteral("Try changing '%1' to one of the following: %2. Find the desired "
                                                 "relationship in the 'details' key.")
                                      .arg(relation, suggestions.join(u", ")));
}

// The order is a contract with buildSchemaCache, which takes columns from result 0, constraints
// from 1 and functions from 2.
std::vector<PgStatement> schemaCacheQueries()
{
    return {{kColumnsQuery, {}}, {kConstraintsQuery, {}}, {kFunctionsQuery, {}}};
}

// Every result is checked before any is read, so a failed query throws instead of leaving a partly
// filled cache.
SchemaCache buildSchemaCache(const std::vector<PgResult> &results)
{
    for (const PgResult &result : results) {
        if (result.ok())
            continue;
        // A database restarting or stalled is answered as unreachable, as any request's own statements would be.
        throwIfUnavailable(result.error());
        throw std::runtime_error("cannot read the schema: " + result.error().message.toStdString());
    }
    SchemaCache cache;
    const PgResult &columns = results.at(0);
    for (int row = 0; row < columns.rowCount(); ++row) {
        // The first row of a table creates its entry and later rows append to it; the query's
        // ordering by attnum keeps columns in table order, which is the order `select=*` returns
        // them in.
        Table &table = cache.tables[text(columns, row, 0)];
        table.name = text(columns, row, 0);
        table.columns.push_back({text(columns, row, 1), text(columns, row, 2), text(columns, row, 3)});
    }
    const PgResult &constraints = results.at(1);
    for (int row = 0; row < constraints.rowCount(); ++row) {
        const QByteArray kind = constraints.value(row, 1);
        const QString tableName = text(constraints, row, 2);
        const QStringList keyColumns = strings(jsonArray(constraints, row, 3));
        if (kind == "f") {
            cache.foreignKeys.push_back({text(constraints, row, 0), tableName, keyColumns, text(constraints, row, 4),
                                         strings(jsonArray(constraints, row, 5))});
        } else if (cache.tables.contains(tableName)) {
            // The contains() check matters because operator[] would otherwise invent a table
            // without a name or columns.
            Table &table = cache.tables[tableName];
            if (kind == "p")
                table.primaryKey = keyColumns;
            else
                table.uniqueKeys.append(keyColumns);
        }
    }
    const PgResult &functions = results.at(2);
    for (int row = 0; row < functions.rowCount(); ++row)
        addFunction(cache, functions, row);
    return cache;
}

// The cache is shared as const, so a request keeps the snapshot it planned with even if a reload
// replaces the service's pointer in the meantime.
QCoro::Task<std::shared_ptr<const SchemaCache>> loadSchemaCache(PgPool &pool)
{
    // A named argument: GCC 12 may destroy a temporary inside co_await twice.
    std::vector<PgStatement> queries = schemaCacheQueries();
    const std::vector<PgResult> results = co_await runReads(pool, std::move(queries));
    co_return std::make_shared<const SchemaCache>(buildSchemaCache(results));
}

} // namespace korvan::gateway::rest
